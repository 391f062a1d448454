' A string grid grows to take a cell written outside it (columns added, the row count raised);
' a negative index raises and a read outside gives an empty text and grows nothing. A memo's
' Lines.Objects (GetObject, PutObject) raises outside its lines as every string list does, and
' its Text splits as a string list's Text: CR, LF and CRLF end a line, a final line break opens
' no empty one. A pro control's and a native button's Top and Left are its position at once,
' while the layout that places it still waits.
Dim F, G, M, SL, B, P

Sub Size(Grid)
  ShowMessage("grid " & IntToStr(Grid.ColumnCount) & " x " & IntToStr(Grid.RowCount))
End Sub

Sub Place(What, C)
  ShowMessage(What & " Top " & FloatToStr(C.Top) & " Position.Y " & FloatToStr(C.Position.Y) & " Left " & FloatToStr(C.Left) & " Position.X " & FloatToStr(C.Position.X))
End Sub

Sub Split(T)
  M.Text = T
  SL.Text = T
  ShowMessage("memo " & IntToStr(M.Lines.Count) & " [" & M.Lines.CommaText & "] list " & IntToStr(SL.Count) & " [" & SL.CommaText & "]")
End Sub

F = TForm.Create(Nothing)
G = TvdStringGrid.Create(F)
G.Parent = F
Size(G)
G.Cells[2, 3] = "c2r3"
Size(G)
ShowMessage(G.Cells[2, 3] & " [" & G.Cells[0, 0] & "] [" & G.GetCellValue(2, 3) & "]")
ShowMessage("[" & G.Cells[7, 20] & "] [" & G.Cells[-1, 0] & "]")
Size(G)
G.Cells[0, 1] = "inside"
Size(G)
ShowMessage(G.Cells[0, 1])
Try
  G.Cells[-1, 0] = "x"
Catch
  ShowMessage("Cells[-1, 0]: " & LastExceptionClassName & " " & LastExceptionMessage)
End Try
Try
  G.Cells[0, -1] = "x"
Catch
  ShowMessage("Cells[0, -1]: " & LastExceptionClassName & " " & LastExceptionMessage)
End Try
Try
  G.Cells[2147483647, 0] = "x"
Catch
  ShowMessage("Cells[2147483647, 0]: " & LastExceptionClassName & " " & LastExceptionMessage)
End Try
Size(G)

M = TMemo.Create(F)
M.Parent = F
M.Lines.Add("one")
If M.Lines.Objects[0] Is Nothing Then
  ShowMessage("Objects[0] nil")
End If
M.Lines.Objects[0] = M
Try
  ShowMessage(M.Lines.Objects[1])
Catch
  ShowMessage("Objects[1]: " & LastExceptionClassName & " " & LastExceptionMessage)
End Try
Try
  M.Lines.Objects[-1] = M
Catch
  ShowMessage("Objects[-1] :=: " & LastExceptionClassName & " " & LastExceptionMessage)
End Try
Try
  M.Lines.GetObject(5)
Catch
  ShowMessage("GetObject(5): " & LastExceptionClassName & " " & LastExceptionMessage)
End Try
Try
  M.Lines.PutObject(1, M)
Catch
  ShowMessage("PutObject(1): " & LastExceptionClassName & " " & LastExceptionMessage)
End Try

SL = TStringList.Create
Split("a" & Chr(10) & "b" & Chr(10) & "c" & Chr(10))
Split("a" & Chr(13) & Chr(10) & "b" & Chr(13) & Chr(10))
Split("a" & Chr(13) & "b" & Chr(13) & "c")
Split("a" & Chr(10) & Chr(10))
Split(Chr(10))
Split(Chr(13) & Chr(10))
Split("")
Split("a" & Chr(10) & "b")
SL.Free

B = F.AddNewProButton(F, "B1", "Go")
Place("pro button", B)
B.Height = 100
Place("pro button", B)
B.Top = 5
Place("pro button", B)
P = F.AddNewNativeButton(F, "N1", "Native")
Place("native button", P)
P.Height = 100
Place("native button", P)
P.Left = 7
Place("native button", P)
F.Free
