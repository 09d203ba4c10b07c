/* A package that sets forty stems to 15 MB each in one call. */
call rxfuncadd 'RepeatRequest', 'pool_probe', 'RepeatRequest'
say 'sets done and answer:' RepeatRequest(0, 'S', 40, 15000000)
