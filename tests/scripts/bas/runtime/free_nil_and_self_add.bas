' Free on Nothing does nothing when the call is early-bound (a typed variable or a typed result);
' an untyped Nothing and an object freed twice stay errors. A list, memo or list box given itself
' adds its lines once; an owning list that holds itself, or one object twice, frees each once; a
' JSON value added into itself is refused.
Dim L As TStringList, Never As TStringList
Dim O As TJSONObject
Dim U, SL, Owner, Other, F, M, LB, A, J
L = Nothing
Try
  L = Nothing
Finally
  L.Free
End Try
Never.Free
O = TJSONObject.Create
O.RemovePair("total").Free
O.Free
ShowMessage("nil.Free did nothing")
Try
  O.Free
Catch
  ShowMessage("twice: " & LastExceptionMessage)
End Try
U = Nothing
Try
  U.Free
Catch
  ShowMessage("untyped: " & LastExceptionMessage)
End Try

SL = TStringList.Create
SL.CommaText = "b,a"
SL.AddStrings(SL)
ShowMessage(SL.CommaText)
SL.Sorted = True
SL.Duplicates = 1
SL.AddStrings(SL)
SL.Assign(SL)
ShowMessage(SL.CommaText)

Owner = TStringList.Create
Owner.OwnsObjects = True
Other = TStringList.Create
Owner.AddObject("itself", Owner)
Owner.AddObject("other", Other)
Owner.AddObject("other again", Other)
Owner.Delete(1)
Other.Add("still here")
ShowMessage(IntToStr(Owner.Count) & " " & Other[0])
Owner.Free

F = TForm.Create(Nothing)
M = TMemo.Create(F)
M.Lines.Text = "x" & Chr(10) & "y"
M.Lines.AddStrings(M.Lines)
LB = TListBox.Create(F)
LB.Items.Add("p")
LB.Items.AddStrings(LB.Items)
ShowMessage(M.Lines.CommaText & " " & LB.Items.CommaText)
F.Free

A = TJSONArray.Create
J = TJSONObject.Create
Try
  A.Add(A)
Catch
  ShowMessage(LastExceptionMessage)
End Try
Try
  J.AddPair("me", J)
Catch
  ShowMessage(LastExceptionMessage)
End Try
ShowMessage(A.ToString & J.ToString)
A.Free
J.Free
SL.Free
