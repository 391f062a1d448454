' 1 million reads and writes of a published property of a host object, as components have them.
Dim i
For i = 1 To 1000000
  RttiCounter.Value = RttiCounter.Value + 1
Next
ShowMessage(RttiCounter.Value)
