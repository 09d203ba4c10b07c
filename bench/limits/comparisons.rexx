/* Five hundred decimal comparisons in each clause. */
c = '1.5 < 2.5'
do 499
  c = c '& 1.5 < 2.5'
end
interpret 'do forever; x =' c'; end'
