numeric digits 20
say 2**70 1/7 digits()
numeric fuzz 2
say 1.23456 = 1.23457 fuzz()
numeric form engineering
say 1.2e5 * 100 form()
numeric form value 'SCIENTIFIC'
numeric digits
say 1e10 + 1 trunc(12.3456, 2) format(3.14159, 2, 2)
signal on lostdigits
numeric digits 5
say 123456 + 1
lostdigits: say condition('C')
