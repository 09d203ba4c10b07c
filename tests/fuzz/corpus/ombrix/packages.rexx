call RxFuncAdd 'Test2LoadFuncs', 'qalpik2', 'Test2LoadFuncs'
call Test2LoadFuncs
say Test2Function2('x', , '')
say Test2Function2()
call Test2DropFuncs
