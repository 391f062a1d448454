' Everyday members of the list view, the graphics parts, string lists and data sets: a table
' per class, with the hostile cases beside (a bad index, nil, a missing file).
Dim F, LV, V, It, It2, Bmp, Fn, R, S, SL, O, T, BM, Arr, I

Sub AddRow(AId, AName, AQty)
  T.Append
  T.FieldByName("Id").AsInteger = AId
  T.FieldByName("Name").AsString = AName
  T.FieldByName("Qty").AsInteger = AQty
  T.Post
End Sub

F = TForm.Create(Nothing)
' The list view's items: inserted, found and removed; the selection stays on its item.
LV = TListView.Create(F) : LV.Parent = F : LV.Height = 100
For I = 0 To 9
  It = LV.Items.Add : It.Text = "row" & IntToStr(I)
Next
LV.ItemIndex = 2
It = LV.Items.Insert(0) : It.Text = "top"
ShowMessage(IntToStr(LV.Items.Count) & " " & LV.Items[0].Text & " " & IntToStr(It.Index) & " " & LV.Selected.Text)
It2 = LV.Items.Insert(LV.Items.Count) : It2.Text = "end" : ShowMessage(LV.Items[11].Text)
ShowMessage(IntToStr(LV.Items.IndexOf(It2)) & " " & IntToStr(LV.Items.IndexOf(Nothing)))
ShowMessage(IntToStr(LV.Items.Remove(It)) & " " & LV.Items[0].Text & " " & LV.Selected.Text)
ShowMessage(LV.Items.Remove(Nothing))
Try
  LV.Items.Insert(99)
Catch
  ShowMessage(LastExceptionMessage)
End Try
Try
  LV.Items.Insert(-1)
Catch
  ShowMessage(LastExceptionMessage)
End Try
LV.ScrollTo(10) : LV.ScrollTo(99) : LV.ScrollTo(-1)
' An item's named values, button text, bitmap, purpose and objects.
It = LV.Items[0]
It.Data["Price"] = 12 : It.Data["Note"] = "cheap"
ShowMessage(VarToStr(It.Data["price"]) & " " & It.Data["NOTE"] & " " & VarToStr(It.Data("Price")))
ShowMessage(It.ButtonText = "") : It.ButtonText = "ignored" : ShowMessage(It.ButtonText = "")
ShowMessage(Assigned(It.Bitmap))
It.Purpose = "Header" : ShowMessage(It.Purpose)
ShowMessage(It.Objects.TextObject.Text & " " & VarToStr(Assigned(It.Objects.ImageObject)))
It.Objects.DetailObject.Text = "under" : ShowMessage(It.Detail)
ShowMessage(Assigned(It.Objects.FindDrawable("nothing")))
V = F.AddNewListView(F, "L1")
It = V.Items.Add
ShowMessage(It.ButtonText) : It.ButtonText = "Change" : ShowMessage(It.Objects.TextButton.Text)
Bmp = TBitmap.Create(3, 2)
It.Bitmap = Bmp : ShowMessage(IntToStr(It.Bitmap.Width) & "x" & IntToStr(It.Objects.ImageObject.Bitmap.Height))
It.Bitmap.SetSize(5, 5) : ShowMessage(It.Objects.ImageObject.Bitmap.Width)
ShowMessage(It.Objects.AccessoryObject.Name & " " & It.Objects.FindObject("MAIN_TEXT").Name)
' Gradient stops deleted; a bad index.
R = TRectangle.Create(F) : R.Parent = F
R.Fill.Kind = 2
R.Fill.Gradient.Points.Clear
R.Fill.Gradient.Points.Add(4294901760, 0) : R.Fill.Gradient.Points.Add(4278255360, 0.5) : R.Fill.Gradient.Points.Add(4278190335, 1)
R.Fill.Gradient.Points.Delete(1)
ShowMessage(IntToStr(R.Fill.Gradient.Points.Count) & " " & FloatToStr(R.Fill.Gradient.Points.GetPoint(1).Offset))
Try
  R.Fill.Gradient.Points.Delete(2)
Catch
  ShowMessage(LastExceptionMessage)
End Try
' The stroke's dash; a position's point; edges set at once.
R.Stroke.Dash = 2 : ShowMessage(R.Stroke.Dash)
R.Position.Point = PointF(7, 9) : ShowMessage(FloatToStr(R.Position.X) & " " & FloatToStr(R.Position.Point.Y))
R.Margins.SetBounds(1, 2, 3, 4)
ShowMessage(FloatToStr(R.Margins.Left) & FloatToStr(R.Margins.Top) & FloatToStr(R.Margins.Right) & FloatToStr(R.Margins.Bottom))
' A font of the script's own; a bitmap made from a file (a missing one raises).
Fn = TFont.Create : Fn.Size = 31 : Fn.Family = "Serif"
R.Free : S = TLabel.Create(F) : S.Font.Assign(Fn) : ShowMessage(FloatToStr(S.Font.Size) & " " & S.Font.Family)
Fn.Free
Bmp.SaveToFile("made.png") : Bmp.Free
Bmp = TBitmap.CreateFromFile("made.png") : ShowMessage(IntToStr(Bmp.Width) & "x" & IntToStr(Bmp.Height)) : Bmp.Free
Try
  Bmp = TBitmap.CreateFromFile("missing.png")
Catch
  ShowMessage(LastExceptionMessage)
End Try
' A string list that owns its objects; ToStringArray read by index.
SL = TStringList.Create(True) : O = TStringList.Create : SL.AddObject("a", O)
ShowMessage(SL.OwnsObjects) : SL.Delete(0) : ShowMessage(Assigned(O))
SL.CommaText = "x,y,z" : Arr = SL.ToStringArray
ShowMessage(IntToStr(Length(Arr)) & " " & Arr[0] & Arr[2])
ShowMessage(SL.ToStringArray[1] & IntToStr(Length(SL.ToStringArray)))
Try
  ShowMessage(SL.ToStringArray[5])
Catch
  ShowMessage(LastExceptionMessage)
End Try
SL.Free
SL = TStringList.Create(False) : ShowMessage(SL.OwnsObjects) : SL.Free
' Lookup without moving; bookmarks, and one of a deleted record.
T = TFDMemTable.Create(Nothing)
T.FieldDefs.Add("Id", ftInteger) : T.FieldDefs.Add("Name", ftWideString, 20) : T.FieldDefs.Add("Qty", ftInteger)
T.CreateDataSet
AddRow(1, "Elma", 3) : AddRow(2, "Armut", 5) : AddRow(3, "Erik", 1)
T.First
ShowMessage(VarToStr(T.Lookup("Id", 2, "Name")) & " " & T.FieldByName("Name").AsString)
V = T.Lookup("Name;Qty", ["Erik", 1], "Id;Name")
ShowMessage(VarToStr(V[0]) & " " & V[1])
ShowMessage(VarIsNull(T.Lookup("Id", 9, "Name")))
Try
  T.Lookup("Id", 1, "Colour")
Catch
  ShowMessage(LastExceptionMessage)
End Try
T.Next : BM = T.GetBookmark : T.Last : T.GotoBookmark(BM)
ShowMessage(VarToStr(T.BookmarkValid(BM)) & " " & T.FieldByName("Name").AsString)
T.FreeBookmark(BM)
T.Delete
Try
  T.GotoBookmark(BM)
Catch
  ShowMessage(LastExceptionMessage)
End Try
T.Free
F.Free
