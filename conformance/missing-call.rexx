/* missing-call.rexx: registers a function whose entry point its module does not have, and
   calls it. A host that registered the name (RXFUNCADD answered 0) looks for the entry
   point at the call, and the call must stop the program with an error; check-host checks
   that it did. A host that refused the registration leaves a name it does not know, and
   what it does with a call of one is outside its external-function services: check-host
   only reports it. */
say 'RXFUNCADD answered' RxFuncAdd('QalpikNoEntry', 'qalpik1', 'Test1Function9')
say 'calling QalpikNoEntry'
call QalpikNoEntry
say 'QalpikNoEntry returned'
