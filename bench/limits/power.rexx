/* A power with an exponent of nearly a billion, over and over. */
do forever
  x = 1.1 ** 999999999
end
