queue 'one'
push 'zero'
queue 'two'
say queued()
pull a
parse pull b
parse upper pull c
say a b c queued()
parse source s
parse version v
say s v
parse linein l
say l
