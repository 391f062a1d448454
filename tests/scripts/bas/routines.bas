' Recursion, results named after the function, return, byref, exit sub, prototypes, dim.
Function Fact(n)
  If n <= 1 Then
    Fact = 1
  Else
    Fact = n * Fact(n - 1)
  End If
End Function

Function Five
  Return 5
  Five = 6
End Function

Sub Swap(ByRef a, ByRef b)
  Dim t
  t = a : a = b : b = t
End Sub

Sub Greet(name)
  If name = "" Then Exit Sub
  ShowMessage("hello " & name)
End Sub

Private Function Half(x) Forward

Private Function Half(x)
  Half = x / 2
End Function

Dim x, y
ShowMessage(Fact(10))
ShowMessage(Five())
x = "left" : y = "right"
Swap(x, y)
ShowMessage(x & " " & y)
Greet("")
Greet("you")
ShowMessage(Half(5))
Dim a, b = 5
ShowMessage(a & "," & b)
Dim c = 1, d = 2
ShowMessage(c & "," & d)
