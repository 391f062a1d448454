' Colours and hexadecimal literals as one signed 32-bit word: the literals of up to eight digits
' widened with their sign (nine to sixteen read whole as 64 bits), colours built with operators,
' the named constants and every kind of colour a script reads back comparing equal; a literal's
' value reaching a host integer, colour texts read back by StrToInt. Then a form whole in its
' OnDestroy, a control's picture holding the control and its children only, and the aligned
' children of a form not yet shown laid out as they are added and as the form's size changes.
Dim F, R, L, E, M, T, P, G, Ch, S, Pt, St, Bmp, Shot, Sl, C, Text, X, Y, N, Over, Under, Child

Sub Row(AName, AText)
  ShowMessage(AName & " = " & AText)
End Sub

Sub Num(AName, AValue)
  Row(AName, IntToStr(AValue))
End Sub

Sub Same(AName, AColour, AWanted)
  Row(AName, BoolToStr(AColour = AWanted) & " " & IntToStr(AColour) & " " & IntToHex(AColour, 8))
End Sub

Function Count(ABitmap, AColour)
  Count = 0
  For Y = 0 To ABitmap.Height - 1
    For X = 0 To ABitmap.Width - 1
      If ABitmap.GetPixel(X, Y) = AColour Then Count = Count + 1
    Next
  Next
End Function

Sub Gone(Sender)
  ShowMessage("OnDestroy: " & Sender.Caption & " " & IntToStr(Sender.Width) & "x" & IntToStr(Sender.Height) & ", " & IntToStr(Sender.ChildrenCount) & " children, button " & Sender.FindComponent("Ok").Text)
End Sub

' The literals.
  Num("0xFF", 0xFF)
  Num("0x7FFFFFFF", 0x7FFFFFFF)
  Num("0x80000000", 0x80000000)
  Num("0xFFFFFFFF", 0xFFFFFFFF)
  Num("0xFFFF0000", 0xFFFF0000)
  Num("0x0FFFFFFFF", 0x0FFFFFFFF)
  Num("0x00000000FFFFFFFF", 0x00000000FFFFFFFF)
  Num("0x100000000", 0x100000000)
  Num("0x7FFFFFFFFFFFFFFF", 0x7FFFFFFFFFFFFFFF)
  Num("0x8000000000000000", 0x8000000000000000)
  Num("0xFFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFF)
  Num("0 - 0xFFFFFFFF", 0 - 0xFFFFFFFF)
  Num("clWhite", clWhite)

  ' Built with operators, compared with the literal that spells it.
  C = 0xFF000000 Or 0x00FF0000
  Row("0xFF000000 Or 0x00FF0000 = 0xFFFF0000", BoolToStr(C = 0xFFFF0000))
  Row("(0xFF Shl 24) = 0xFF000000", BoolToStr((0xFF Shl 24) = 0xFF000000))
  Row("(0xFFFF0000 And 0xFFFFFFFF) = clRed", BoolToStr((0xFFFF0000 And 0xFFFFFFFF) = clRed))

  ' Every kind of colour read back.
  F = TForm.Create(Nothing)
  R = TRectangle.Create(F)
  R.Parent = F
  R.Fill.Color = clRed
  If R.Fill.Color = clRed Then
    Row("toggle", "the same colour")
  Else
    Row("toggle", "another colour")
  End If
  Same("Fill.Color", R.Fill.Color, 0xFFFF0000)
  Row("(Fill.Color And 0xFFFFFFFF) = Fill.Color", BoolToStr((R.Fill.Color And 0xFFFFFFFF) = R.Fill.Color))
  R.Fill.Color = 4294901760 ' an unsigned spelling stores the same word
  Same("Fill.Color = 4294901760", R.Fill.Color, clRed)
  R.Stroke.Color = 0xFF0000FF
  Same("Stroke.Color", R.Stroke.Color, clBlue)
  L = TLabel.Create(F)
  L.Parent = F
  L.FontColor = clWhite
  Same("FontColor", L.FontColor, 0xFFFFFFFF)
  L.TextSettings.FontColor = 0x80000000
  Same("TextSettings.FontColor", L.TextSettings.FontColor, 0x80000000)
  T = TEdit.Create(F)
  T.Parent = F
  T.FontColor = clGreen
  Same("TEdit.FontColor", T.FontColor, clGreen)
  M = TMemo.Create(F)
  M.Parent = F
  M.FontColor = 0xFFFF0000
  Same("TMemo.FontColor", M.FontColor, clRed)
  G = F.AddNewProGrid(F, "Grid")
  G.Cells[2, 2] = "x"
  G.Colors[1, 1] = clYellow
  Same("ProGrid.Colors", G.Colors[1, 1], 0xFFFFFF00)
  G.FontColors[1, 1] = 0xFF808080
  Same("ProGrid.FontColors", G.FontColors[1, 1], clGray)
  P = F.CreateProSettings
  P.BackgroundColor = clNavy
  Same("ProSettings.BackgroundColor", P.BackgroundColor, 0xFF000080)
  P.TextSettings.FontColor = clWhite
  Same("ProSettings.TextSettings.FontColor", P.TextSettings.FontColor, -1)
  Ch = TVdChart.Create(F)
  S = Ch.Series.Add
  S.Color = clRed
  Same("chart series Color", S.Color, 0xFFFF0000)
  Pt = S.AddPoint(5, "a")
  Pt.Color = 0xFF00FF00
  Same("chart point Color", Pt.Color, clLime)
  Bmp = TBitmap.Create(4, 4)
  Bmp.Clear(clRed)
  Same("GetPixel", Bmp.GetPixel(1, 1), 0xFFFF0000)
  Bmp.Free

  ' A literal's value reaches a host integer; colour texts read back.
  Text = "hello"
  Try
    Row("Copy(S, 1, 0xFFFFFFFF)", "'" & Copy(Text, 1, 0xFFFFFFFF) & "'")
  Catch
    Row("Copy(S, 1, 0xFFFFFFFF)", LastExceptionMessage)
  End Try
  Row("Copy(S, 2, 0x7FFFFFFF)", Copy(Text, 2, 0x7FFFFFFF))
  Sl = TStringList.Create
  Try
    Sl.Capacity = 0xFFFFFFFF
    Row("Capacity = 0xFFFFFFFF", IntToStr(Sl.Capacity))
  Catch
    Row("Capacity = 0xFFFFFFFF", LastExceptionMessage)
  End Try
  Sl.Free
  Num("StrToInt('$FFFF0000')", StrToInt("$FFFF0000"))
  Row("StrToInt('0xFFFF0000') = clRed", BoolToStr(StrToInt("0xFFFF0000") = clRed))
  Num("StrToInt('0xFFFFFFFF')", StrToInt("0xFFFFFFFF"))
  Row("StrToInt('$' & IntToHex(clNavy, 8)) = clNavy", BoolToStr(StrToInt("$" & IntToHex(clNavy, 8)) = clNavy))
  Num("StrToInt('-65536')", StrToInt("-65536"))
  Try
    Num("StrToInt('4294901760')", StrToInt("4294901760"))
  Catch
    Row("StrToInt('4294901760')", LastExceptionMessage)
  End Try
  Try
    Num("StrToInt('0x100000000')", StrToInt("0x100000000"))
  Catch
    Row("StrToInt('0x100000000')", LastExceptionMessage)
  End Try
  Num("StrToIntDef('0xFFFFFFFF', 0)", StrToIntDef("0xFFFFFFFF", 0))
  F.Free

  ' OnDestroy runs while the form is whole.
  F = TForm.Create(Nothing)
  F.Caption = "Saved"
  F.Width = 300
  F.Height = 200
  E = TButton.Create(F)
  E.Parent = F
  E.Name = "Ok"
  E.Text = "OK"
  F.OnDestroy = "Gone"
  F.Free

  ' A control's picture: the control and its children, nothing over or under it.
  F = TForm.Create(Nothing)
  F.Width = 400
  F.Height = 300
  Under = TRectangle.Create(F)
  Under.Parent = F
  Under.SetBounds(0, 0, 400, 300)
  Under.Fill.Color = clBlue
  L = TLabel.Create(F)
  L.Parent = F
  L.SetBounds(10, 10, 200, 30)
  L.Text = "Label"
  Over = TRectangle.Create(F)
  Over.Parent = F
  Over.SetBounds(20, 10, 48, 30)
  Over.Fill.Color = clRed
  Over.Stroke.Kind = 0
  F.Show
  Shot = L.MakeScreenshot
  Row("label picture", IntToStr(Shot.Width) & "x" & IntToStr(Shot.Height) & ", red " & IntToStr(Count(Shot, clRed)) & ", blue " & IntToStr(Count(Shot, clBlue)))
  Shot.Free
  Child = TRectangle.Create(F)
  Child.Parent = L
  Child.SetBounds(0, 0, 10, 10)
  Child.Fill.Color = clLime
  Child.Stroke.Kind = 0
  Shot = L.MakeScreenshot
  Row("label picture with a child", "lime " & IntToStr(Count(Shot, clLime)) & ", red " & IntToStr(Count(Shot, clRed)))
  Shot.Free
  Shot = Over.MakeScreenshot
  Row("rectangle picture", "red " & IntToStr(Count(Shot, clRed)) & ", blue " & IntToStr(Count(Shot, clBlue)))
  Shot.Free
  F.Free

  ' Aligned children of a form not yet shown.
  F = TForm.Create(Nothing)
  F.Width = 300
  F.Height = 200
  L = TLayout.Create(F)
  L.Parent = F
  L.Align = alTop
  E = TButton.Create(F)
  E.Parent = F
  E.Align = alClient
  Child = TButton.Create(F)
  Child.Parent = L
  Child.Align = alRight
  Row("before Show", "layout " & FloatToStr(L.Width) & "x" & FloatToStr(L.Height) & ", client button " & FloatToStr(E.Width) & "x" & FloatToStr(E.Height) & " at " & FloatToStr(E.Position.Y) & ", right button at " & FloatToStr(Child.Position.X))
  F.Width = 500
  Row("Width = 500", "layout " & FloatToStr(L.Width) & ", client button " & FloatToStr(E.Size.Width) & ", right button at " & FloatToStr(Child.BoundsRect.Left))
  F.Show
  Row("after Show", "layout " & FloatToStr(L.Width) & ", client button " & FloatToStr(E.Width) & "x" & FloatToStr(E.Height) & ", right button at " & FloatToStr(Child.Position.X))
  F.Free
