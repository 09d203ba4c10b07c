/* An empty loop stepping by 0.5. */
do i = 1 by 0.5
end
