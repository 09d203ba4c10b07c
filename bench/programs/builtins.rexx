/* Built-in calls in a loop: LENGTH, SUBSTR, POS, LEFT and RIGHT, n passes (default 100000). */
parse arg n
if n = '' then n = 100000
text = 'The quick brown fox jumps over the lazy dog'
total = 0
do i = 1 to n
  total = total + length(text) + pos('fox', text) + length(substr(text, 5, 10))
  total = total + length(left(text, 3)) + length(right(text, 4))
end
say total
