' The framework's members a project meets on a form beyond the everyday ones: an edit that checks
' and corrects what is committed, a control that keeps the focus away, a style applied, corner
' shapes, a picture's margins, list-view items by index, bitmaps through streams and points.
Sub EditValidating(Sender, ByRef Text)
  ShowMessage("validating " & Text)
End Sub

Sub EditValidate(Sender, ByRef Text)
  ShowMessage("validate " & Text)
  Text = Trim(UpperCase(Text))
End Sub

Sub EditChange(Sender)
  ShowMessage("changed to " & Sender.Text)
End Sub

Sub KeepAway(Sender, ByRef ACanFocus)
  ShowMessage("may " & Sender.Name & " take the focus?")
  ACanFocus = Sender.TagString <> "locked"
End Sub

Sub StyleApplied(Sender)
  ShowMessage("style applied to " & Sender.Name)
End Sub

Dim F, E, E2, B, R, I, LV, Bmp, Copy, S, P
F = TForm.Create(Self)
E = TEdit.Create(F)
E.Parent = F
E.Name = "Edit1"
E.OnValidating = "EditValidating"
E.OnValidate = "EditValidate"
E.OnChange = "EditChange"
E.Text = " order 7 "
ShowMessage("[" & E.Text & "]")

E2 = TEdit.Create(F)
E2.Parent = F
E2.Name = "Edit2"
E2.TagString = "locked"
E2.OnCanFocus = "KeepAway"
F.Show
E.SetFocus
E2.SetFocus
ShowMessage(VarToStr(E.IsFocused) & " " & VarToStr(E2.IsFocused))
E2.TagString = ""
E2.SetFocus
ShowMessage(VarToStr(E.IsFocused) & " " & VarToStr(E2.IsFocused))

B = TButton.Create(F)
B.Name = "Button1"
B.OnApplyStyleLookup = "StyleApplied"
B.ApplyStyleLookup
B.ApplyStyleLookup
B.NeedStyleLookup
B.ApplyStyleLookup

R = TRectangle.Create(F)
R.CornerType = ctInnerRound
ShowMessage(R.CornerType = ctInnerRound)
I = TImage.Create(F)
I.BitmapMargins.Bottom = 5
I.MarginWrapMode = wmFit
ShowMessage(VarToStr(I.BitmapMargins.Bottom) & " " & VarToStr(I.MarginWrapMode = wmFit))

LV = TListView.Create(F)
LV.Items.Add.Text = "apples"
LV.Items.Add.Text = "pears"
ShowMessage(LV.Items[1].Text & " " & LV.Items.Item[0].Text)

Bmp = TBitmap.Create(4, 3)
S = TMemoryStream.Create
Bmp.SaveToStream(S)
S.Position = 0
Copy = TBitmap.Create
Copy.LoadFromStream(S)
ShowMessage(IntToStr(Copy.Width) & " x " & IntToStr(Copy.Height))
Try
  Copy.LoadFromStream(S)
Catch
  ShowMessage(LastExceptionMessage)
End Try

B.Parent = F
B.Position.X = 10
B.Position.Y = 20
P = B.LocalToAbsolute(PointF(1, 2))
ShowMessage(VarToStr(P.X) & " " & VarToStr(P.Y))
P = B.AbsoluteToLocal(PointF(11, 22))
ShowMessage(VarToStr(P.X) & " " & VarToStr(P.Y))
S.Free
Bmp.Free
Copy.Free
F.Free
