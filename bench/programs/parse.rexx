/* PARSE of a record into six fields by four templates: words, literal patterns, absolute
   and relative positions, n times (default 100000). */
parse arg n
if n = '' then n = 100000
record = 'alpha,beta,gamma,delta,epsilon,zeta'
fixed = 'alpha beta  gamma delta epsilonzeta'
count = 0
do i = 1 to n
  parse var fixed a b c d e f
  parse var record a ',' b ',' c ',' d ',' e ',' f
  parse var fixed a 7 b 13 c 19 d 25 e 32 f
  parse var fixed a +6 b +6 c +6 d +6 e +7 f
  count = count + length(f)
end
say count a b c d e f
