trace
trzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzace ?r
trace -1
trace 'O'
sayr tace()
traee all
call t
exit
t: trace c; 'true'; return
COMPARE