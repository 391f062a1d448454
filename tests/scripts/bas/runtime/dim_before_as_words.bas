' "As" is a word of its own: a Dim or a function header on the line before a call whose name
' begins with "as" (AssignFile, Ask, Assigned) ends there, and the call runs. "As" and a type
' still declare as before.
Function Checked(x)
  Assigned(x)
  Checked = x
End Function

Function Twice(ByVal x As Integer) As Integer
  Twice = x * 2
End Function

Sub Report(ByVal v As String)
  Dim g
  AssignFile(g, "dim_before_as_words.txt")
  Reset(g)
  ShowMessage(ReadLn(g) & " " & v)
  CloseFile(g)
End Sub

Dim f
AssignFile(f, "dim_before_as_words.txt")
Rewrite(f)
WriteLn(f, "written")
CloseFile(f)
Dim answer
Ask("Go on?")
Dim p
Assigned(p)
ShowMessage(Assigned(f))
Dim n As Integer, s As String = "typed"
ShowMessage(s)
ShowMessage(Checked(7))
ShowMessage(Twice(21))
Report("read")
