say 1.5 + 1 999999999 + 1 2 ** -3 1.20 * 3 7 % 2.5 10 // 0.3 (-'1.50') (1E9 > 999999999)
do x = 0.5 to 2 by 0.5; say x; end
say substr('abcdef', 2, 3) words('now is the time') d2x(255) x2d('FF') c2d('01'x, 1)
say max(1, 7, 3) min(-1, 2) copies('ab', 3) translate('abc', 'xy', 'ab') datatype('12', 'W')
say overlay('x', 'abc', 2) insert('x', 'abc', 1) delword('a b c', 2, 1) abbrev('PRINT', 'PRI')
say space(' a  b ', 1, '-') strip('  a  ', 'L') verify('123', '0123456789') compare('a', 'ab')
