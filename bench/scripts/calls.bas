' Recursive calls of a routine with a text parameter and a local: 635,621 calls.
Function Walk(n, s)
  Dim k
  If n < 2 Then
    Walk = n
  Else
    k = n - 1
    Walk = Walk(k, s) + Walk(k - 1, s)
  End If
End Function

ShowMessage(Walk(27, "abc"))
