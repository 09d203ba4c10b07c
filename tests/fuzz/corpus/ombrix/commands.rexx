address system 'exit 3'
say rc
address command 'true'
address
say address()
'echo hello'
address nowhere 'x'
address value 'SYSTEM'
call on failure
call on error
'exit 1'
exit
failure: say 'failure' rc; return
error: say 'error' rc; return
