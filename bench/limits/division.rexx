/* A division of decimals, over and over. */
do forever
  x = 2 / 3
end
