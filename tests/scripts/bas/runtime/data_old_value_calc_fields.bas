' A field's OldValue is the record as stored while it is edited (Null for a record being
' inserted, the value itself outside an edit). A data set's OnCalcFields runs when a record is
' read anew (scrolled to, edit begun, posted, cancelled, refreshed) and, while AutoCalcFields holds,
' after each field change of an edit, before the After events; not for the blank record an
' Append begins. Its handler cannot write the fields, and what it moves raises no second one.
Dim T, Log

Sub Calc(DataSet)
  Log = Log & " calc:" & IntToStr(DataSet.RecNo)
End Sub

Sub Scrolled(DataSet)
  Log = Log & " scroll"
End Sub

Sub Flush(What)
  ShowMessage(What & ":" & Log)
  Log = ""
End Sub

Sub Writes(DataSet)
  Try
    DataSet.FieldByName("Qty").AsInteger = 99
  Catch
    Log = Log & " " & LastExceptionMessage
  End Try
End Sub

Sub Moves(DataSet)
  Log = Log & " moves:" & IntToStr(DataSet.RecNo)
  DataSet.First
End Sub

Sub AddRow(AName, AQty)
  T.Append
  T.FieldByName("Name").AsString = AName
  ShowMessage("inserting: " & VarToStr(VarIsNull(T.FieldByName("Name").OldValue)))
  T.FieldByName("Qty").AsInteger = AQty
  T.Post
End Sub

T = TFDMemTable.Create(Nothing)
T.FieldDefs.Add("Name", ftString, 20)
T.FieldDefs.Add("Qty", ftInteger)
T.CreateDataSet
AddRow("Elma", 3)
AddRow("Armut", 5)
T.First
ShowMessage("browsing: " & VarToStr(T.FieldByName("Qty").OldValue))
T.Edit
T.FieldByName("Qty").AsInteger = 4
ShowMessage("editing: " & VarToStr(T.FieldByName("Qty").OldValue) & " " & VarToStr(T.FieldByName("Qty").Value))
T.Post
ShowMessage("posted: " & VarToStr(T.FieldByName("Qty").OldValue))
T.Edit
T.FieldByName("Qty").AsInteger = 7
T.Cancel
ShowMessage("cancelled: " & VarToStr(T.FieldByName("Qty").OldValue))
ShowMessage(T.FieldByName("Qty").DataSet = T)

Log = ""
T.OnCalcFields = "Calc"
T.AfterScroll = "Scrolled"
ShowMessage(T.OnCalcFields <> "")
T.Next
Flush("next")
T.Edit
Flush("edit")
T.FieldByName("Qty").AsInteger = 6
Flush("change")
T.AutoCalcFields = False
T.FieldByName("Qty").AsInteger = 8
Flush("not auto")
T.AutoCalcFields = True
T.Post
Flush("post")
T.Append
Flush("append")
T.Cancel
Flush("cancel")
T.Refresh
Flush("refresh")

T.OnCalcFields = "Writes"
T.First
Flush("writes")
ShowMessage(T.FieldByName("Qty").AsInteger)
T.OnCalcFields = "Moves"
T.Next
Flush("moves")
ShowMessage(T.RecNo)
T.Free
