/* The registration of a missing module, searched for each time. */
do forever
  call rxfuncadd 'F', 'nosuchmodule', 'F'
end
