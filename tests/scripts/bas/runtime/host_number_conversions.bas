' A host member takes a number as the member's type holds it: a text only when it is a number as
' a whole, a value only within the type's range (never wrapped, never 0), an enumeration only its
' elements; every refusal names the member and what it wanted. What a handler writes to an
' event's var parameters is taken by the same rules, all or nothing.
Dim F, B, L, G, Bm, Q, Key, Ch, Log

Sub Failed(What)
ShowMessage(What & " -> " & LastExceptionClassName & ": " & LastExceptionMessage)
End Sub

Sub BigKey(Sender, ByRef Key, ByRef KeyChar)
Key = 70000
End Sub

Sub NegativeKey(Sender, ByRef Key, ByRef KeyChar)
Key = -5
End Sub

Sub TextKey(Sender, ByRef Key, ByRef KeyChar)
Key = "abc"
End Sub

Sub KeyAndLongChar(Sender, ByRef Key, ByRef KeyChar)
Key = 13
KeyChar = "zz"
End Sub

Sub GoodKey(Sender, ByRef Key, ByRef KeyChar)
Key = "66"
KeyChar = "z"
End Sub

Sub OddAction(Sender, ByRef Action)
Action = 99
End Sub

Sub HalfAction(Sender, ByRef Action)
Action = 1.5
End Sub

F = TForm.Create(Nothing)
B = TButton.Create(F)
B.Parent = F

' Numbers as texts: whole, with blanks and a decimal comma; anything else raises.
B.Width = " 12,5 "
ShowMessage("Width " & VarToStr(B.Width))
Try
  B.Width = "wide"
Catch
  Failed("Width <- wide")
End Try
ShowMessage("Width still " & VarToStr(B.Width))
B.TabOrder = "7"
ShowMessage("TabOrder " & VarToStr(B.TabOrder))
Try
  B.TabOrder = "x7"
Catch
  Failed("TabOrder <- x7")
End Try
Try
  B.Tag = "12abc"
Catch
  Failed("Tag <- 12abc")
End Try
Try
  B.Visible = "no"
Catch
  Failed("Visible <- no")
End Try

' Past the type's range: raises, the old value stays.
B.TabOrder = 3
Try
  B.TabOrder = 4294967296
Catch
  Failed("TabOrder <- 4294967296")
End Try
Try
  B.TabOrder = -2147483649
Catch
  Failed("TabOrder <- -2147483649")
End Try
ShowMessage("TabOrder still " & VarToStr(B.TabOrder))
Try
  B.Cursor = 4294967296
Catch
  Failed("Cursor <- 4294967296")
End Try

' A colour takes its 32-bit word in either spelling, nothing beyond.
L = TLabel.Create(F)
L.FontColor = 4294901760
ShowMessage("FontColor " & IntToStr(L.FontColor) & " is clRed " & VarToStr(L.FontColor = clRed))
Try
  L.FontColor = "green"
Catch
  Failed("FontColor <- green")
End Try
Try
  L.FontColor = 4294967296
Catch
  Failed("FontColor <- 4294967296")
End Try
Try
  L.FontColor = -2147483649
Catch
  Failed("FontColor <- -2147483649")
End Try
ShowMessage("FontColor still " & IntToStr(L.FontColor))

' An enumeration takes its elements only.
Try
  B.Align = 99
Catch
  Failed("Align <- 99")
End Try
Try
  B.Align = 1.5
Catch
  Failed("Align <- 1.5")
End Try
Try
  B.Align = 4294967297
Catch
  Failed("Align <- 4294967297")
End Try

' Arguments name the method and the parameter.
Bm = TBitmap.Create
Bm.SetSize(4, 4)
Try
  Bm.Clear("abc")
Catch
  Failed("Clear(abc)")
End Try
Try
  Bm.SetPixel("x", 1, clRed)
Catch
  Failed("SetPixel(x, ...)")
End Try
Try
  Bm.SetPixel(1, 1, 4294967296)
Catch
  Failed("SetPixel(..., 4294967296)")
End Try

' A member written by hand takes numbers by the same rules: the grid keeps its cells.
G = TVDProGrid.Create(F)
G.ColumnCount = 3
G.RowCount = 3
G.Cells[0, 0] = "keep"
Try
  G.ColumnCount = 4294967296
Catch
  Failed("ColumnCount <- 4294967296")
End Try
Try
  G.RowCount = "many"
Catch
  Failed("RowCount <- many")
End Try
ShowMessage("grid " & IntToStr(G.ColumnCount) & "x" & IntToStr(G.RowCount) & " " & G.Cells[0, 0])

' An object of another class names both classes.
Try
  B.Parent = Bm
Catch
  Failed("Parent <- a bitmap")
End Try
Bm.Free

' A freed object's variable reaches no default property.
Q = TStringList.Create
Q.Add("A=1")
Q.Free
Try
  Log = Q["A"]
Catch
  Failed("Q[A] of a freed list")
End Try
Try
  Log = Q[0]
Catch
  Failed("Q[0] of a freed list")
End Try
Try
  Q[0] = "x"
Catch
  Failed("Q[0] <- x of a freed list")
End Try

' An event's var parameters: a value its type cannot hold raises, and the caller's variables
' keep what they held.
Key = 65
Ch = "a"
F.OnKeyDown = "BigKey"
Try
  F.KeyDown(Key, Ch, 0)
Catch
  Failed("Key <- 70000")
End Try
F.OnKeyDown = "NegativeKey"
Try
  F.KeyDown(Key, Ch, 0)
Catch
  Failed("Key <- -5")
End Try
F.OnKeyDown = "TextKey"
Try
  F.KeyDown(Key, Ch, 0)
Catch
  Failed("Key <- abc")
End Try
F.OnKeyDown = "KeyAndLongChar"
Try
  F.KeyDown(Key, Ch, 0)
Catch
  Failed("KeyChar <- zz")
End Try
ShowMessage("key still " & IntToStr(Key) & " " & Ch)
F.OnKeyDown = "GoodKey"
F.KeyDown(Key, Ch, 0)
ShowMessage("key now " & IntToStr(Key) & " " & Ch)

F.Show
F.OnClose = "OddAction"
Try
  F.Close
Catch
  Failed("Action <- 99")
End Try
F.OnClose = "HalfAction"
Try
  F.Close
Catch
  Failed("Action <- 1.5")
End Try
ShowMessage("form still shown " & VarToStr(F.Visible))
F.OnClose = ""
F.Free
