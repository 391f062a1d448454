' The calls recursion with a host call on a branch never taken (as an ordinary routine holds
' one): a text parameter, a local and ShowMessage in its body; 635,621 calls.
Function Walk(n, s)
  Dim k
  If n = -1 Then ShowMessage(s)
  If n < 2 Then
    Walk = n
  Else
    k = n - 1
    Walk = Walk(k, s) + Walk(k - 1, s)
  End If
End Function

ShowMessage(Walk(27, "abc"))
