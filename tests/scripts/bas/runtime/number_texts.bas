' Integers read from text as the framework reads them: blanks before the number, nothing after
' it, "$" and "0x" for hexadecimal; bad text raises, TryStrToInt answers False and leaves its
' variable alone, StrToIntDef gives the default. Every routine that takes a number reads a text
' by one rule, its leading decimal number: "$10" is 0 to Inc, Round and Trunc alike.
' DateTimeToUnix counts the whole seconds elapsed since 1970, before 1970 too.
Dim V, X

Sub ReadInt(S)
  Try
    ShowMessage("StrToInt [" & S & "] = " & IntToStr(StrToInt(S)))
  Catch
    ShowMessage("StrToInt [" & S & "]: " & LastExceptionClassName & " " & LastExceptionMessage)
  End Try
  V = -1
  ShowMessage("  TryStrToInt " & BoolToStr(TryStrToInt(S, V)) & " " & IntToStr(V) & ", StrToIntDef " & IntToStr(StrToIntDef(S, -1)))
End Sub

Sub Bump(S)
  X = S
  Inc(X)
  ShowMessage("Inc [" & S & "] = " & IntToStr(X) & ", Round " & IntToStr(Round(S)) & ", Trunc " & IntToStr(Trunc(S)))
End Sub

ReadInt("42")
ReadInt("  42")
ReadInt("42 ")
ReadInt(" -7")
ReadInt("$10")
ReadInt("0x1F")
ReadInt("$FFFF0000")
ReadInt("")
ReadInt("4 2")
ReadInt("2147483648")

Bump("$10")
Bump("0x10")
Bump("7")
Bump("2,5")
Bump(" 3.5 ")
Bump("12abc")

ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(1970, 1, 1) + EncodeTime(0, 0, 1, 600))))
ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 500))))
ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(1970, 1, 2))))
ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(1969, 12, 31) + EncodeTime(23, 59, 59, 700))))
ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(1900, 1, 1))))
