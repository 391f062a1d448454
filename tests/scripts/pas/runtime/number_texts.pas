// Integers read from text as the framework reads them: blanks before the number, nothing after
// it, "$" and "0x" for hexadecimal; bad text raises, TryStrToInt answers False and leaves its
// variable alone, StrToIntDef gives the default. Every routine that takes a number reads a text
// by one rule, its leading decimal number: '$10' is 0 to Inc, Round and Trunc alike.
// DateTimeToUnix counts the whole seconds elapsed since 1970, before 1970 too.
var V, X;

procedure ReadInt(S);
begin
  try
    ShowMessage('StrToInt [' + S + '] = ' + IntToStr(StrToInt(S)));
  except
    ShowMessage('StrToInt [' + S + ']: ' + LastExceptionClassName + ' ' + LastExceptionMessage);
  end;
  V := -1;
  ShowMessage('  TryStrToInt ' + BoolToStr(TryStrToInt(S, V)) + ' ' + IntToStr(V) + ', StrToIntDef ' +
              IntToStr(StrToIntDef(S, -1)));
end;

procedure Bump(S);
begin
  X := S;
  Inc(X);
  ShowMessage('Inc [' + S + '] = ' + IntToStr(X) + ', Round ' + IntToStr(Round(S)) + ', Trunc ' + IntToStr(Trunc(S)));
end;

begin
  ReadInt('42');
  ReadInt('  42');
  ReadInt('42 ');
  ReadInt(' -7');
  ReadInt('$10');
  ReadInt('0x1F');
  ReadInt('$FFFF0000');
  ReadInt('');
  ReadInt('4 2');
  ReadInt('2147483648');

  Bump('$10');
  Bump('0x10');
  Bump('7');
  Bump('2,5');
  Bump(' 3.5 ');
  Bump('12abc');

  ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(1970, 1, 1) + EncodeTime(0, 0, 1, 600))));
  ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 500))));
  ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(1970, 1, 2))));
  ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(1969, 12, 31) + EncodeTime(23, 59, 59, 700))));
  ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(1900, 1, 1))));
end.
