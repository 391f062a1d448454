// A colour written to an object's JSON is the signed word scripts read: the number in the text
// compares equal to the colour constant, and it reads back as that colour; a text written
// before, with the unsigned spelling, reads back the same; a number that is no colour is
// refused and leaves the colour as it was.
var F, R, C, S, J, N;
begin
  F := TForm.Create(nil);
  R := TRectangle.Create(F);
  R.Parent := F;
  C := F.NewCanvas;
  C.AssignControl(R);
  C.Canvas.Fill.Color := clRed;
  C.Canvas.Stroke.Color := $80FFFFFF;
  S := C.ToJSON(['MyControl', 'fMyControl', 'fCanvas']);
  J := TJSONObject.ParseJSONValue(S);
  N := TJSONObject(TJSONObject(J.GetValue('Canvas')).GetValue('Fill')).GetValue('Color');
  ShowMessage('written: ' + N.Value + ', equals clRed: ' + BoolToStr(StrToInt(N.Value) = clRed));
  N := TJSONObject(TJSONObject(J.GetValue('Canvas')).GetValue('Stroke')).GetValue('Color');
  ShowMessage('stroke written: ' + N.Value + ', equals $80FFFFFF: ' + BoolToStr(StrToInt(N.Value) = $80FFFFFF));
  J.Free;

  C.Canvas.Fill.Color := clBlue;
  C.FromJSON(S);
  ShowMessage('read back: ' + BoolToStr(C.Canvas.Fill.Color = clRed) + ', ' +
    BoolToStr(C.Canvas.Stroke.Color = $80FFFFFF));

  // A text written before: the unsigned spelling.
  C.Canvas.Fill.Color := clBlue;
  C.FromJSON('{"Canvas":{"Fill":{"Color":4294901760},"Stroke":{"Color":2164260863}}}');
  ShowMessage('old text: ' + BoolToStr(C.Canvas.Fill.Color = clRed) + ', ' +
    BoolToStr(C.Canvas.Stroke.Color = $80FFFFFF));

  // Numbers that are no colour.
  C.Canvas.Fill.Color := clBlue;
  try
    C.FromJSON('{"Canvas":{"Fill":{"Color":4294967296}}}');
    ShowMessage('2^32 taken');
  except
    ShowMessage('2^32: ' + LastExceptionMessage + ', still blue: ' + BoolToStr(C.Canvas.Fill.Color = clBlue));
  end;
  try
    C.FromJSON('{"Canvas":{"Fill":{"Color":-2147483649}}}');
    ShowMessage('-2^31 - 1 taken');
  except
    ShowMessage('-2^31 - 1: ' + LastExceptionMessage);
  end;
  F.Free;
end.
