/* missing-call.rexx: calls a registered function whose entry point its module does not
   have. Whenever a host looks for the entry point, at RXFUNCADD or at the call, the call
   must stop the program with an error; check-host runs this and checks that it did. */
call RxFuncAdd 'QalpikNoEntry', 'qalpik1', 'Test1Function9'
say 'calling QalpikNoEntry'
call QalpikNoEntry
say 'QalpikNoEntry returned'
