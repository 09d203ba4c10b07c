/* Package calls: an external function of package 1, registered with RxFuncAdd, called n
   times (default 20000) with two arguments. */
parse arg n
if n = '' then n = 20000
call RxFuncAdd 'Test1Function1', 'qalpik1', 'Test1Function1'
r = 0
do i = 1 to n
  r = r + Test1Function1('Test1Function1', i)
end
say r
