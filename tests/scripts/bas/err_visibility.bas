Private Sub Hidden Forward

Sub Hidden
End Sub
