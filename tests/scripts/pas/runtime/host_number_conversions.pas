// A host member takes a number as the member's type holds it: a text only when it is a number as
// a whole, a value only within the type's range (never wrapped, never 0), an enumeration only its
// elements; every refusal names the member and what it wanted. What a handler writes to an
// event's var parameters is taken by the same rules, all or nothing.
var F, B, L, G, Bm, Q, Key, Ch, Log;

procedure Failed(What);
begin
  ShowMessage(What + ' -> ' + LastExceptionClassName + ': ' + LastExceptionMessage);
end;

procedure BigKey(Sender; var Key; var KeyChar);
begin
  Key := 70000;
end;

procedure NegativeKey(Sender; var Key; var KeyChar);
begin
  Key := -5;
end;

procedure TextKey(Sender; var Key; var KeyChar);
begin
  Key := 'abc';
end;

procedure KeyAndLongChar(Sender; var Key; var KeyChar);
begin
  Key := 13;
  KeyChar := 'zz';
end;

procedure GoodKey(Sender; var Key; var KeyChar);
begin
  Key := '66';
  KeyChar := 'z';
end;

procedure OddAction(Sender; var Action);
begin
  Action := 99;
end;

procedure HalfAction(Sender; var Action);
begin
  Action := 1.5;
end;

begin
  F := TForm.Create(nil);
  B := TButton.Create(F);
  B.Parent := F;

  // Numbers as texts: whole, with blanks and a decimal comma; anything else raises.
  B.Width := ' 12,5 ';
  ShowMessage('Width ' + VarToStr(B.Width));
  try B.Width := 'wide'; except Failed('Width <- wide'); end;
  ShowMessage('Width still ' + VarToStr(B.Width));
  B.TabOrder := '7';
  ShowMessage('TabOrder ' + VarToStr(B.TabOrder));
  try B.TabOrder := 'x7'; except Failed('TabOrder <- x7'); end;
  try B.Tag := '12abc'; except Failed('Tag <- 12abc'); end;
  try B.Visible := 'no'; except Failed('Visible <- no'); end;

  // Past the type's range: raises, the old value stays.
  B.TabOrder := 3;
  try B.TabOrder := 4294967296; except Failed('TabOrder <- 4294967296'); end;
  try B.TabOrder := -2147483649; except Failed('TabOrder <- -2147483649'); end;
  ShowMessage('TabOrder still ' + VarToStr(B.TabOrder));
  try B.Cursor := 4294967296; except Failed('Cursor <- 4294967296'); end;

  // A colour takes its 32-bit word in either spelling, nothing beyond.
  L := TLabel.Create(F);
  L.FontColor := 4294901760;
  ShowMessage('FontColor ' + IntToStr(L.FontColor) + ' is clRed ' + VarToStr(L.FontColor = clRed));
  try L.FontColor := 'green'; except Failed('FontColor <- green'); end;
  try L.FontColor := 4294967296; except Failed('FontColor <- 4294967296'); end;
  try L.FontColor := -2147483649; except Failed('FontColor <- -2147483649'); end;
  ShowMessage('FontColor still ' + IntToStr(L.FontColor));

  // An enumeration takes its elements only.
  try B.Align := 99; except Failed('Align <- 99'); end;
  try B.Align := 1.5; except Failed('Align <- 1.5'); end;
  try B.Align := 4294967297; except Failed('Align <- 4294967297'); end;

  // Arguments name the method and the parameter.
  Bm := TBitmap.Create;
  Bm.SetSize(4, 4);
  try Bm.Clear('abc'); except Failed('Clear(abc)'); end;
  try Bm.SetPixel('x', 1, clRed); except Failed('SetPixel(x, ...)'); end;
  try Bm.SetPixel(1, 1, 4294967296); except Failed('SetPixel(..., 4294967296)'); end;

  // A member written by hand takes numbers by the same rules: the grid keeps its cells.
  G := TVDProGrid.Create(F);
  G.ColumnCount := 3;
  G.RowCount := 3;
  G.Cells[0, 0] := 'keep';
  try G.ColumnCount := 4294967296; except Failed('ColumnCount <- 4294967296'); end;
  try G.RowCount := 'many'; except Failed('RowCount <- many'); end;
  ShowMessage('grid ' + IntToStr(G.ColumnCount) + 'x' + IntToStr(G.RowCount) + ' ' + G.Cells[0, 0]);

  // An object of another class names both classes.
  try B.Parent := Bm; except Failed('Parent <- a bitmap'); end;
  Bm.Free;

  // A freed object's variable reaches no default property.
  Q := TStringList.Create;
  Q.Add('A=1');
  Q.Free;
  try Log := Q['A']; except Failed('Q[A] of a freed list'); end;
  try Log := Q[0]; except Failed('Q[0] of a freed list'); end;
  try Q[0] := 'x'; except Failed('Q[0] <- x of a freed list'); end;

  // An event's var parameters: a value its type cannot hold raises, and the caller's variables
  // keep what they held.
  Key := 65;
  Ch := 'a';
  F.OnKeyDown := 'BigKey';
  try F.KeyDown(Key, Ch, 0); except Failed('Key <- 70000'); end;
  F.OnKeyDown := 'NegativeKey';
  try F.KeyDown(Key, Ch, 0); except Failed('Key <- -5'); end;
  F.OnKeyDown := 'TextKey';
  try F.KeyDown(Key, Ch, 0); except Failed('Key <- abc'); end;
  F.OnKeyDown := 'KeyAndLongChar';
  try F.KeyDown(Key, Ch, 0); except Failed('KeyChar <- zz'); end;
  ShowMessage('key still ' + IntToStr(Key) + ' ' + Ch);
  F.OnKeyDown := 'GoodKey';
  F.KeyDown(Key, Ch, 0);
  ShowMessage('key now ' + IntToStr(Key) + ' ' + Ch);

  F.Show;
  F.OnClose := 'OddAction';
  try F.Close; except Failed('Action <- 99'); end;
  F.OnClose := 'HalfAction';
  try F.Close; except Failed('Action <- 1.5'); end;
  ShowMessage('form still shown ' + VarToStr(F.Visible));
  F.OnClose := '';
  F.Free;
end.
