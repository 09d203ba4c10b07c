parse value '  alpha beta   gamma ' with a b c
say a '|' b '|' c
parse value 'key=value;rest' with k '=' v ';' r
sep = '/'; from = 2; width = 3
parse value '2024/05/17' with y (sep) m (sep) d
parse value 'abcdefgh' with 3 p +2 q =(from) s +(width) t -(width) u . 1 w
parse upper var k up .
arg first second, third
parse arg all
say k v r y m d p q s t u w up first second third all
