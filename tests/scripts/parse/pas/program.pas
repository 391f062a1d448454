program Demo;
uses Classes, SysUtils;
const Max = 10; Name = 'it''s';
var a, b: integer;
var s: string; list: array[0..3] of string;

//{$FORM TMainForm, MainForm}
procedure Swap(var x, y: integer);
var t;
begin
  t := x; x := y; y := t;
end;

function Twice(n: integer): integer;
begin
  result := n * 2;
end;

procedure Later(n); forward;

function Tick(ms: integer): integer; stdcall; external 'kernel32.dll' name 'Sleep';

begin
  for a := 1 to 10 step 2 do b := b + a;
  for a := 10 downto 1 do
  begin
    b := b - 1;
  end;
  while a > 0 do a := a - 1;
  repeat a := a + 1; until a >= 5;
  if (a = 5) and (b <> 0) then s := 'five' else s := 'other';
  if a = 1 then
  begin
    s := 'x';
  end
  else
    s := 'y';
  if not (a < 2) or (b <= 3) then Exit;
  case a of
    1, 2: s := 'low';
    3: begin s := 'mid'; end;
  else s := 'high';
  end;
  try
    a := 1 div b;
  except
    a := 0;
  end;
  try a := 1; finally a := 2; end;
  with Form1, Memo1 do Lines.Add('x');
  Memo1.Lines.Add('it''s ' + #13#10 + IntToStr(a) + #$41);
  list[0] := Form1.Caption;
  b := Sender as TButton.Tag;
  v := [1, 2];
  h := $FF;
  r := -3.5e2 * 2 ^ 2;
  c := a mod 2 xor 1 shl 3 shr 1;
  ok := Sender is TButton;
  (* remark *) /* remark */
  ShowMessage('done')
end.
