' 1 million calls of a method of a host object.
Dim i
For i = 1 To 1000000
  Counter.Bump(1)
Next
ShowMessage(Counter.Value)
