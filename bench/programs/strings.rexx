/* Building a string: n pieces (default 500000) appended one by one. */
parse arg n
if n = '' then n = 500000
s = ''
do i = 1 to n
  s = s || 'x' || i // 10
end
say length(s)
