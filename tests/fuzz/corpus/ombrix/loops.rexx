do i = 1 to 10 by 2 for 3 while i < 6
  say i
end
do j = 5 by -1 until j < 3; say j; end
n = 0
do forever
  n = n + 1
  if n > 6 then leave
  if n // 2 then iterate
  say 'even' n
end
outer: nop
do a = 1 to 3
  do b = 1 to 3
    if b = 2 then iterate a
    if a = 3 then leave a
    select
      when a = 1 then say 'one' b
      when a = 2 & b = 1 then say 'two'
      otherwise say 'other'
    end
  end b
end a
do while n > 0; n = n - 3; end
say i j n (1 && 0) ('a' << 'b') ('a' \== 'b')
