/* Comparisons in a loop: numeric, string and strict, n passes (default 200000). */
parse arg n
if n = '' then n = 200000
hits = 0
name = 'delta'
do i = 1 to n
  if i // 7 = 3 then hits = hits + 1
  if i < 1000 then hits = hits + 1
  if name = 'delta ' then hits = hits + 1
  if name == 'delta' & i >= 5 then hits = hits + 1
  if name << 'echo' then hits = hits + 1
end
say hits
