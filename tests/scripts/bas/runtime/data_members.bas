' A table in memory made from its field definitions; its fields as a list (Fields[i],
' Fields.Count, the older Fields(i)); a filter of field comparisons, and Refresh applying it to
' a record posted while filtered. Bad expressions and definitions changed while open are refused.
' The JSON data set's indexed Fields gives the list too when read without an index.
Dim T, I, Line

Sub ShowRows
  Line = T.RecordCount & ":"
  T.First
  Do While Not T.Eof
    Line = Line & " " & T.FieldByName("Name").AsString
    T.Next
  Loop
  ShowMessage(Line)
End Sub

Sub AddRow(AName, AQty, APrice)
  T.Append
  T.FieldByName("Name").AsString = AName
  T.FieldByName("Qty").AsInteger = AQty
  T.FieldByName("Price").AsFloat = APrice
  T.Post
End Sub

T = TFDMemTable.Create(Nothing)
T.FieldDefs.Add("Name", ftWideString, 20)
T.FieldDefs.Add("Qty", ftInteger)
T.FieldDefs.Add("Price", ftFloat, 0, True)
ShowMessage(T.FieldDefs.Count & " " & T.FieldDefs[0].Name & " " & T.FieldDefs.Items[0].Size)
ShowMessage(T.FieldDefs[2].Required)
ShowMessage(T.FieldDefs[1].DataType = ftInteger)
ShowMessage(T.FieldDefs.IndexOf("QTY") & " " & T.FieldDefs.Find("price").Name)
ShowMessage(Assigned(T.FieldDefs.Find("Missing")))
T.CreateDataSet
AddRow("Elma", 3, 1.5)
AddRow("Armut", 5, 0.5)
AddRow("Erik", 1, 2)
AddRow("Kiraz", 9, 4)
Line = T.Fields.Count
For I = 0 To T.Fields.Count - 1
  Line = Line & " " & T.Fields[I].FieldName
Next
ShowMessage(Line & " " & T.Fields(2).FieldName & " " & T.Fields.FieldByName("qty").FieldName)
ShowMessage(Assigned(T.Fields.FindField("Nope")))
T.Filter = "Qty > 2 and (Name = 'E*' or Price < 1)"
T.Filtered = True
ShowRows
T.Filter = "[Price] >= 2"
ShowRows
AddRow("Ayva", 2, 0.25)
ShowRows
T.Refresh
ShowRows
Try
  T.Filter = "Qty >"
Catch
  ShowMessage(LastExceptionMessage)
End Try
ShowMessage(T.Filter)
Try
  T.Filter = "Colour = 'red'"
Catch
  ShowMessage(LastExceptionMessage)
End Try
Try
  T.FieldDefs.Add("Extra", ftInteger)
Catch
  ShowMessage(LastExceptionMessage)
End Try
T.Filtered = False
ShowRows
T.Close
T.FieldDefs.Clear
T.FieldDefs.Add("Code", ftString, 4)
T.CreateDataSet
ShowMessage(T.FieldCount & " " & T.Fields[0].FieldName)
T.Free
T = TVdJSonQuery.CreateFromJSON("[{""a"":1,""b"":""x""}]")
ShowMessage(T.Fields.Count & " " & T.Fields[1].FieldName & " " & T.Fields.FieldByName("A").FieldName)
ShowMessage(Assigned(T.Fields[2]))
T.Free
