/* Building a string: forty thousand pieces appended one by one. */
s = ''
do i = 1 to 40000
  s = s || 'x' || i // 10
end
say length(s)
