/* Runs the rxsample package's functions: ombrix rxsample.rexx, with the directory holding
   librxsample.so on OMBRIX_PATH. */
call RXFUNCADD 'SampleLoadFuncs', 'rxsample', 'SampleLoadFuncs'
say 'load:' SampleLoadFuncs()
say SampleHello('package author')

say 'stem:' SampleStem('colours', 'red', 'green', 'blue')
if colours.0 = 3 then
  do i = 1 to colours.0
    say 'colours.'i '=' colours.i
  end
else say 'colours.0 =' colours.0

/* 1,000 characters: longer than the host's 256-byte result buffer. */
long = SampleRepeat('0123456789', 100)
expected = ''
do 100
  expected = expected || '0123456789'
end
say 'long:' length(long) (long == expected)

/* Fetched into a buffer the host allocates. */
greeting = 'good morning'
say 'value:' SampleValue('greeting')
say 'long value:' (SampleValue('long') == expected)

say 'drop:' SampleDropFuncs()
say 'RXFUNCQUERY after the drop:' RXFUNCQUERY('SampleHello')
