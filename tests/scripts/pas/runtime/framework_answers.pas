// Framework calls as project code writes them. Each line prints the value the author's call
// gives: a list's Items.Add answers the new line's index on every list it reaches; a set literal
// passed to a method is taken as a set property takes it; "is nil" tests for no object; every
// integer a script holds prints, hex colour literals included.
var F, LB, CB, FC, PC, RG, PR, T, B, Y, N, Big;

begin
  F := TForm.Create(Self);
  // Lists: the index of the new line (was an object reference, or no value at all).
  LB := TListBox.Create(F);
  N := LB.Items.Add('first'); ShowMessage('list box ' + IntToStr(N));
  N := LB.Items.Add('second'); ShowMessage('list box ' + IntToStr(N));
  LB.Sorted := True;
  N := LB.Items.Add('alpha'); ShowMessage('sorted list box ' + IntToStr(N) + ' ' + LB.Items[N]);
  CB := F.AddNewComboBox(F, 'CB1');
  N := CB.Items.Add('one'); ShowMessage('combo box ' + IntToStr(N));
  N := CB.Items.Add('two'); ShowMessage('combo box ' + IntToStr(N));
  N := CB.AddItem('three', '3'); ShowMessage('combo box ' + IntToStr(N) + ' value ' + CB.GetValueIndex(N));
  FC := TComboBox.Create(F);
  N := FC.Items.Add('x'); ShowMessage('framework combo box ' + IntToStr(N));
  PC := F.AddNewProComboBox(F, 'PC1');
  N := PC.Items.Add('one'); N := PC.Items.Add('two', 'v2');
  ShowMessage('pro combo box ' + IntToStr(N) + ' value ' + PC.GetValueIndex(N));
  RG := F.AddNewRadioGroup(F, 'RG1', 'Pick');
  N := RG.Items.Add('a'); N := RG.Items.Add('b'); ShowMessage('radio group ' + IntToStr(N));
  PR := F.AddNewProRadioGroup(F, 'PR1');
  N := PR.Items.Add('a'); N := PR.Items.Add('b'); ShowMessage('pro radio group ' + IntToStr(N));
  ShowMessage('in a string: LB.Items.Add(''kept'')');

  // Sets passed to a method (were "Could not convert variant of type (Array Variant) into type
  // (Integer)"); a mask keeps working.
  T := TFDMemTable.Create(nil);
  T.FieldDefs.Add('Name', ftWideString, 20);
  T.CreateDataSet;
  T.Append; T.FieldByName('Name').AsString := 'Ali'; T.Post;
  T.Append; T.FieldByName('Name').AsString := 'Veli'; T.Post;
  ShowMessage('locate [loCaseInsensitive] ' + VarToStr(T.Locate('Name', 'VELI', [loCaseInsensitive])));
  ShowMessage('locate [] ' + VarToStr(T.Locate('Name', 'VELI', [])));
  ShowMessage('locate [both] ' + VarToStr(T.Locate('Name', 'vel', [loCaseInsensitive, loPartialKey])));
  ShowMessage('locate mask 1 ' + VarToStr(T.Locate('Name', 'VELI', 1)));
  ShowMessage('locate by name ' + VarToStr(T.Locate('Name', 'VEL', ['loPartialKey', 'loCaseInsensitive'])));
  try
    T.Locate('Name', 'VELI', [40]);
  except
    ShowMessage('locate [40]: ' + LastExceptionMessage);
  end;
  try
    T.Locate('Name', 'VELI', ['loSoundsLike']);
  except
    ShowMessage('locate unknown name: ' + LastExceptionMessage);
  end;
  T.Free;

  // nil tests (Basic's "Is Nothing"); a class on the right stays the class test.
  ShowMessage('nil is nil ' + VarToStr(nil is nil));
  ShowMessage('F is nil ' + VarToStr(F is nil));
  ShowMessage('unset is nil ' + VarToStr(Y is nil));
  ShowMessage('not F is nil ' + VarToStr(not F is nil));
  ShowMessage('not unset is nil ' + VarToStr(not Y is nil));
  ShowMessage('F is TForm ' + VarToStr(F is TForm));
  ShowMessage('not F is TButton ' + VarToStr(not F is TButton));
  ShowMessage('nil is TForm ' + VarToStr(nil is TForm));
  ShowMessage('text is nil ' + VarToStr('abc' is nil));

  // Integers beyond 32 bits (were "Overflow while converting variant of type (Int64) into
  // type (Integer)").
  Big := 3000000000;
  ShowMessage('IntToStr(B) ' + IntToStr(Big));
  ShowMessage('IntToStr(-B) ' + IntToStr(-Big));
  B := F.AddNewButton(F, 'B1', 'Go');
  B.FontColor := $FFFF0000;
  ShowMessage('IntToStr(FontColor) ' + IntToStr(B.FontColor));
  ShowMessage('FontColor = $FFFF0000 ' + VarToStr(B.FontColor = $FFFF0000));
  ShowMessage('IntToHex(4294901760, 8) ' + IntToHex(4294901760, 8));
  ShowMessage('IntToHex(FontColor, 8) ' + IntToHex(B.FontColor, 8));
  ShowMessage('IntToStr($FF00FF00) ' + IntToStr($FF00FF00));
  ShowMessage('IntToHex(-1, 8) ' + IntToHex(-1, 8));
  ShowMessage('IntToHex(-B, 1) ' + IntToHex(-Big, 1));
  ShowMessage('IntToStr($7FFFFFFFFFFFFFFF) ' + IntToStr($7FFFFFFFFFFFFFFF));
  ShowMessage('IntToStr($FFFFFFFFFFFFFFFF) ' + IntToStr($FFFFFFFFFFFFFFFF));
  B.FontColor := -16711936;
  ShowMessage('signed colour reads back ' + IntToHex(B.FontColor, 8));
  try
    ShowMessage(IntToStr(1e30));
  except
    ShowMessage('IntToStr(1e30): ' + LastExceptionMessage);
  end;
  F.Free;
end.
