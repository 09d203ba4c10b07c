trace r
x = 1 + 2
trace i
y = x * (3 - 1) || 'a'
trace l
lab: trace n
trace ?r
trace -1
trace 'O'
say trace()
trace all
call t
exit
t: trace c; 'true'; return
