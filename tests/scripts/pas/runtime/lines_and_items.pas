// A memo's lines and a list box's items changed one at a time from code: lines added at the end
// read back at once, every change from code is heard (OnChangeTracking, then OnChange), and what
// reads or changes the text later sees every line. A long list box keeps the selection with its
// item, sorts, notices an item taken out or moved behind its back, and has laid its items out
// once the event loop has turned.
var F, M, S, L, I, N, Quiet;

procedure MemoTracking(Sender);
begin
  N := N + 1;
end;

procedure MemoChange(Sender);
begin
  if not Quiet then
    ShowMessage('change: ' + IntToStr(N) + ' heard, ' + IntToStr(Sender.Lines.Count) + ' lines');
end;

begin
  F := TForm.Create(Self);
  M := TMemo.Create(F);
  M.Parent := F;
  N := 0;
  Quiet := False;
  M.OnChangeTracking := 'MemoTracking';
  M.OnChange := 'MemoChange';
  M.Lines.Add('one');
  M.Lines.Add('two');
  M.Lines.Add('');
  ShowMessage(IntToStr(M.Lines.Count) + ' [' + M.Lines[1] + '][' + M.Lines[2] + ']');
  M.Lines[2] := 'three';
  M.Lines[2] := 'three';
  ShowMessage(M.Text = 'one' + #10 + 'two' + #10 + 'three');
  M.Lines.Insert(1, 'half');
  M.Lines.Delete(0);
  ShowMessage(M.Lines.CommaText);
  Quiet := True;
  for I := 1 to 100 do
    M.Lines.Add('line ' + IntToStr(I));
  ShowMessage(IntToStr(N) + ' ' + IntToStr(M.Lines.Count) + ' ' + M.Lines[102]);
  M.Lines.Delete(102);
  ShowMessage(M.Lines[M.Lines.Count - 1] + ' ' + IntToStr(Length(M.Text)));
  M.Lines.Add('last');
  M.SelStart := Length(M.Text) - 4;
  M.SelLength := 4;
  ShowMessage(M.SelText);
  M.Lines.BeginUpdate;
  M.Lines.Add('batched');
  M.Lines.Delete(0);
  ShowMessage(IntToStr(N) + ' ' + IntToStr(M.Lines.Count));
  M.Lines.EndUpdate;
  ShowMessage(IntToStr(N) + ' ' + M.Lines[0] + ' ' + M.Lines[M.Lines.Count - 1]);
  M.Lines.Clear;
  ShowMessage(IntToStr(M.Lines.Count) + ' ' + IntToStr(Length(M.Text)));

  S := TVdSyntaxMemo.Create(F);
  S.Parent := F;
  S.Lines.Add('a');
  S.Lines.Add('b');
  S.Lines.Add('c');
  ShowMessage(IntToStr(S.Lines.Count) + ' ' + S.Lines[2]);
  S.Lines.Delete(1);
  ShowMessage(S.Lines.CommaText + ' ' + IntToStr(Length(S.Text)));

  F.Show;
  L := TListBox.Create(F);
  L.Parent := F;
  L.Height := 100;
  for I := 1 to 200 do
    L.Items.Add('item ' + IntToStr(1000 - I));
  L.ItemIndex := 150;
  ShowMessage(IntToStr(L.Count) + ' ' + L.Selected.Text);
  L.Items.Delete(0);
  ShowMessage(IntToStr(L.ItemIndex) + ' ' + L.Selected.Text);
  L.Items.Delete(149);
  ShowMessage(L.ItemIndex);
  L.Sorted := True;
  L.Items.Add('item 900a');
  ShowMessage(L.Items[0] + ' ' + L.Items[197] + ' ' + IntToStr(L.Items.IndexOf('item 900a')) + ' ' + L.Items[100]);
  L.ItemByIndex(0).Parent := F;
  ShowMessage(IntToStr(L.Count) + ' ' + L.Items[0]);
  L.ItemByIndex(0).Index := L.ItemByIndex(2).Index;
  ShowMessage(L.Items[0] + ' ' + L.Items[2]);
  Application.ProcessMessages;
  ShowMessage(FloatToStr(L.ItemByIndex(150).Position.Y - L.ItemByIndex(149).Position.Y));
  F.Free;
end.
