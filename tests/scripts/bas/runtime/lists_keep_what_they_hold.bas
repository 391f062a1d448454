' Lists keep what they hold. Every memo class keeps empty lines, also the first ones and an empty
' line alone; its text and selection read the lines gathered in an update. A list box's and a combo
' box's (and a combo edit's) selection stays on its item through inserts and deletes; a sorted list
' box puts a changed or added item at its place. A list view's Delete out of range raises as reading
' does. Nothing given to a JSON container is null. Free twice through an untyped variable says the
' value is no live object; with a typed Nothing, Free does nothing. Gradient stops are added and
' read by index, a closed path reads back Z, and the list and grid events can be set by name.
Dim F, M, L, C, LV, G, O, A, P, R, U, I
Dim T As TStringList

Function ShowLines(X)
  ShowLines = IntToStr(X.Lines.Count) & " ["
  For I = 0 To X.Lines.Count - 1
    If I > 0 Then ShowLines = ShowLines & "|"
    ShowLines = ShowLines & X.Lines[I]
  Next
  ShowLines = ShowLines & "] " & IntToStr(Length(X.Text))
End Function

Sub MemoRows(X, Name)
  X.Parent = F
  X.Lines.Add("") : X.Lines.Add("") : X.Lines.Add("x")
  ShowMessage(Name & " add: " & ShowLines(X))
  X.Lines.Clear : X.Lines.Add("")
  ShowMessage(Name & " one empty: " & ShowLines(X))
  X.Lines.Insert(0, "") : X.Lines.Add("y")
  ShowMessage(Name & " insert: " & ShowLines(X))
  X.Lines.Delete(2) : X.Lines.Delete(0)
  ShowMessage(Name & " delete: " & ShowLines(X))
  X.Lines.Delete(0)
  ShowMessage(Name & " none: " & ShowLines(X))
  X.Lines.Insert(0, "") : X.Lines.Insert(0, "")
  ShowMessage(Name & " insert at 0: " & ShowLines(X))
  X.Text = "z" : X.Lines[0] = ""
  ShowMessage(Name & " put: " & ShowLines(X))
  X.Text = ""
  ShowMessage(Name & " text: " & ShowLines(X))
End Sub

Function ShowItems(X)
  ShowItems = X.Items.CommaText & " " & IntToStr(X.ItemIndex)
End Function

Sub SelectionRows(X, Name)
  X.Items.CommaText = "a,b,c,d"
  X.ItemIndex = 2
  X.Items.Insert(0, "x")
  ShowMessage(Name & " insert before: " & ShowItems(X))
  X.Items.Insert(4, "y")
  ShowMessage(Name & " insert after: " & ShowItems(X))
  X.Items.Delete(0)
  ShowMessage(Name & " delete before: " & ShowItems(X))
  X.Items.Delete(2)
  ShowMessage(Name & " delete it: " & ShowItems(X))
End Sub

Sub ItemClicked(Sender, AItem)
End Sub

Sub CellClicked(Column, Row)
End Sub

Sub Painted(Sender, Canvas, ARect)
End Sub

Sub Gesture(Sender, EventInfo, ByRef Handled)
  Handled = True
End Sub

F = TForm.Create(Nothing)
MemoRows(TMemo.Create(F), "TMemo")
MemoRows(TVdMemo.Create(F), "TVdMemo")
MemoRows(TVDProMemo.Create(F), "TVDProMemo")
MemoRows(TVdSyntaxMemo.Create(F), "TVdSyntaxMemo")

M = TMemo.Create(F) : M.Parent = F
M.Lines.Add("a")
M.Lines.BeginUpdate
M.Lines.Add("b") : M.Lines.Add("")
Application.ProcessMessages
M.SelectAll
ShowMessage("in update: " & IntToStr(Length(M.Text)) & " " & IntToStr(Length(M.SelText)) & " " & ShowLines(M))
M.Lines[2] = "c"
ShowMessage("in update: " & IntToStr(Length(M.Text)))
M.Lines.EndUpdate
ShowMessage("after update: " & ShowLines(M))

L = TListBox.Create(F) : L.Parent = F
SelectionRows(L, "list box")
C = TComboBox.Create(F) : C.Parent = F
SelectionRows(C, "combo box")
SelectionRows(TComboEdit.Create(F), "combo edit")

L.Items.CommaText = "a,b,c"
L.Sorted = True
L.ItemIndex = 1
L.Items[2] = "a0"
ShowMessage("sorted put: " & ShowItems(L))
L.Items.Add("a1")
ShowMessage("sorted add: " & ShowItems(L))
L.Items[0] = "z"
ShowMessage("sorted put first: " & ShowItems(L))
L.Items.Insert(0, "b0")
ShowMessage("sorted insert: " & ShowItems(L) & " " & L.Selected.Text)
L.ItemByIndex(4).Text = "a"
ShowMessage("sorted item text: " & ShowItems(L))
L.Items.Clear
For I = 1 To 100
  L.Items.Add(IntToStr(1000 - I))
Next
ShowMessage("sorted descending: " & L.Items[0] & " " & L.Items[99] & " " & IntToStr(L.Count))

LV = TListView.Create(F) : LV.Parent = F
LV.Items.Add.Text = "one"
For I = 0 To 2
  Try
    LV.Items.Delete(9 - I * 5)
  Catch
    ShowMessage("list view: " & LastExceptionMessage & " " & IntToStr(LV.Items.Count))
  End Try
Next

O = TJSONObject.Create
O.AddPair("z", Nothing)
O.AddPair("n", 0)
A = TJSONArray.Create
A.Add(Nothing) : A.Add(0)
O.AddPair("a", A)
P = TJSONPair.Create("k", Nothing)
ShowMessage(O.ToJSON & " " & P.ToString & " " & O.Get("z").JsonValue.ClassName)
P.Free
O.Free

U = TStringList.Create
U.Free
Try
  U.Free
Catch
  ShowMessage("twice: " & LastExceptionMessage)
End Try
Try
  U.Free()
Catch
  ShowMessage("twice: " & LastExceptionMessage)
End Try
T = Nothing
With T
  Free
End With
ShowMessage("with nil do Free did nothing")

R = TRectangle.Create(F) : R.Parent = F
R.Fill.Gradient.Points.Clear
R.Fill.Gradient.Points.Add
R.Fill.Gradient.Points.Add(4294901760)
R.Fill.Gradient.Points.Add(4278190335, 1)
R.Fill.Gradient.Points[1].Offset = 0.5
ShowMessage("stops: " & IntToStr(R.Fill.Gradient.Points.Count) & " " & VarToStr(R.Fill.Gradient.Points[0].Color) & " " & FloatToStr(R.Fill.Gradient.Points[1].Offset) & " " & VarToStr(R.Fill.Gradient.Points[2].Color))
Try
  P = R.Fill.Gradient.Points[3]
Catch
  ShowMessage(LastExceptionMessage)
End Try

P = TPath.Create(F).Data
P.MoveTo(PointF(0, 0)) : P.LineTo(PointF(10, 0)) : P.LineTo(PointF(10, 10))
P.ClosePath
P.MoveTo(PointF(20, 20)) : P.LineTo(PointF(30, 20))
ShowMessage(P.Data)
P.Data = "M0,0 L5,0 L5,5 Z M1,1 L2,2"
ShowMessage(P.Data)

LV.OnItemClick = "ItemClicked"
G = TStringGrid.Create(F) : G.Parent = F
G.OnCellClick = "CellClicked"
R.OnPaint = "Painted"
R.OnPainting = "Painted"
R.OnGesture = "Gesture"
ShowMessage("events set by name")
F.Free
