/* The other word functions over a string of n words (default 10000), at every tenth word:
   WORDS, WORDINDEX, WORDLENGTH, WORDPOS, SUBWORD, DELWORD and SPACE. */
parse arg n
if n = '' then n = 10000
s = ''
do i = 1 to n
  s = s || 'w' || i || '  '
end
total = 0
do i = 10 to n by 10
  total = total + words(s) + wordindex(s, i) + wordlength(s, i) + wordpos('w'i 'w'i + 1, s)
  total = total + length(subword(s, i, 3)) + length(delword(s, i, 5))
end
say total length(space(s)) words(s)
