/* Internal routines: a hundred thousand calls of a procedure that parses its arguments, and
   a recursive Fibonacci number that takes 21891 calls. */
total = 0
do i = 1 to 100000
  total = total + add(i // 100, 2)
end
say total fib(20)
exit

add: procedure
  parse arg a, b
  return a + b

fib: procedure
  arg n
  if n < 2 then return n
  return fib(n - 1) + fib(n - 2)
