/* D2C of -1 in sixteen million characters, over and over. */
do forever
  x = d2c(-1, 16000000)
end
