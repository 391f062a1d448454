' 1 million reads and writes of a property of a host object.
Dim i
For i = 1 To 1000000
  Counter.Value = Counter.Value + 1
Next
ShowMessage(Counter.Value)
