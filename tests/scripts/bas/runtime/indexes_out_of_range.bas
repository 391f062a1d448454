' Chr takes the UTF-16 unit of its code modulo 65536. A list's Move and Exchange check both
' indexes before they change anything: out of range they raise the list's error and leave the
' lines (and an owning list's objects) as they were; a sorted list refuses a move. Names, like
' the list's other indexed members, raises out of range; Strings reads empty and writes nothing;
' ValueFromIndex before the list reads empty and adds a line on write, past its end raises.
Dim SL, Owned, Other, F, M

Sub Reorder(L, Op, A, B)
  Try
    If Op = "Move" Then
      L.Move(A, B)
    Else
      L.Exchange(A, B)
    End If
    ShowMessage(Op & " " & IntToStr(A) & " " & IntToStr(B) & ": " & L.CommaText)
  Catch
    ShowMessage(Op & " " & IntToStr(A) & " " & IntToStr(B) & ": " & LastExceptionClassName & " " & LastExceptionMessage & " " & L.CommaText)
  End Try
End Sub

ShowMessage(Chr(65) & Chr(65601) & Chr(-65471) & Chr(131137))
ShowMessage(IntToStr(Ord(Chr(-1))) & " " & IntToStr(Ord(Chr(65536))) & " " & IntToStr(Ord(Chr(2147483647))) & " " & IntToStr(Ord(Chr(-2147483647 - 1))) & " " & IntToStr(Ord(Chr(65535))))

SL = TStringList.Create
SL.CommaText = "a,b,c"
Reorder(SL, "Move", 0, 3)
Reorder(SL, "Move", -1, 0)
Reorder(SL, "Move", 3, 3)
Reorder(SL, "Move", 2, 0)
Reorder(SL, "Move", 0, 2)
Reorder(SL, "Exchange", 0, 3)
Reorder(SL, "Exchange", 2147483647, 0)
Reorder(SL, "Exchange", 0, 2)
SL.Sorted = True
Reorder(SL, "Move", 0, 2)
Reorder(SL, "Exchange", 0, 5)
Try
  ShowMessage(SL.Names[3])
Catch
  ShowMessage("Names: " & LastExceptionClassName & " " & LastExceptionMessage)
End Try
SL.Sorted = False
SL.Strings[3] = "z"
ShowMessage("[" & SL.Strings[3] & "] [" & SL.Strings[-1] & "] " & SL.CommaText)
Try
  ShowMessage(SL.ValueFromIndex[3])
Catch
  ShowMessage("ValueFromIndex: " & LastExceptionClassName & " " & LastExceptionMessage)
End Try
SL.ValueFromIndex[-1] = "v"
ShowMessage("[" & SL.ValueFromIndex[-1] & "] " & SL.CommaText)
SL.Free

Owned = TStringList.Create(True)
Other = TStringList.Create
Owned.AddObject("x", Other)
Owned.Add("y")
Owned.Move(0, 1)
Reorder(Owned, "Move", 1, 2)
Other.Add("alive")
If Owned.Objects[1] = Other Then ShowMessage(Owned.CommaText & " kept " & Other[0])
Owned.Free

F = TForm.Create(Nothing)
M = TMemo.Create(F)
M.Lines.CommaText = "p,q"
Reorder(M.Lines, "Move", 0, 2)
Reorder(M.Lines, "Exchange", -1, 1)
Reorder(M.Lines, "Move", 1, 0)
F.Free
