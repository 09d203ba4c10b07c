/* An empty loop: the clause limit ends it. */
do forever
end
