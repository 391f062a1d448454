' Basic literals and the concatenation operator.
ShowMessage("a" & 1)
ShowMessage(0xff)
ShowMessage(0x7FFFFFFF + 1)
ShowMessage("say ""hi""")
ShowMessage(1.5e3)
ShowMessage(9223372036854775807)
Dim t = True, f = False
ShowMessage(t & f)
