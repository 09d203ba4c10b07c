/* A package's NEXTV walk over sixty values of 15 MB. */
call rxfuncadd 'PoolRequest', 'pool_probe', 'PoolRequest'
v = copies('x', 15000000)
do i = 1 to 60
  call value 'V'i, v
end
say length(PoolRequest(6, '', 10))
