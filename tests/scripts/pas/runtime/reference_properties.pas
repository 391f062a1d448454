// A property that names an object it does not own reads nil once that object is freed, and
// reads the object while it lives; it never hands out the freed object, nor a newer one made at
// its address.
var F, L, P, E, D, S, I, U, T, Target, Pic, Py, VPy, Q, C, IO;

procedure Check(What: string; Value);
begin
  ShowMessage(What + ': ' + VarToStr(Value = nil));
end;

begin
  F := TForm.Create(nil);
  L := TvdLabel.Create(F);
  P := TVdProLabel.Create(F);
  E := TVdProEdit.Create(F);
  D := TVdProDateEdit.Create(F);
  S := TVdProSearchEdit.Create(F);
  I := TVdProItems.Create(nil);
  U := TvdUnit.Create;

  Target := TButton.Create(F);
  L.BtFocusControl := Target;
  L.VdFocusControl := Target;
  P.BtFocusControl := Target;
  E.VdGuideButton := Target;
  D.VdGuideButton := Target;
  S.VdGuideButton := Target;
  U.CallerForm := Target;
  Pic := TBitmap.Create(2, 2);
  I.VdImage1 := Pic;
  I.VdImage2 := Pic;
  T := TStringList.Create;
  L.TagObject := T;
  Py := TPythonEngine.Create(nil);
  VPy := TvdPythonEngine.Create(nil);
  Q := TvdMQTT.Create(nil);
  IO := TStringList.Create;
  Py.IO := IO;
  VPy.PyInputOutput := IO;
  C := TvdMQTTClient.Create(nil);
  Q.vdMQTTClient := C;
  ShowMessage(VarToStr(Py.IO = IO) + ' ' + VarToStr(VPy.PyInputOutput = IO) + ' ' + VarToStr(Q.vdMQTTClient = C));
  Check('set, nil', L.BtFocusControl);
  ShowMessage(L.VdFocusControl.ClassName + ' ' + I.VdImage2.ClassName + ' ' + U.CallerForm.ClassName);

  Target.Free;
  Pic.Free;
  T.Free;
  IO.Free;
  C.Free;
  Target := TButton.Create(F);
  Pic := TBitmap.Create(2, 2);
  T := TStringList.Create;
  IO := TStringList.Create;
  C := TvdMQTTClient.Create(nil);
  Check('TvdLabel.BtFocusControl', L.BtFocusControl);
  Check('TvdLabel.VdFocusControl', L.VdFocusControl);
  Check('TVdProLabel.BtFocusControl', P.BtFocusControl);
  Check('TVdProEdit.VdGuideButton', E.VdGuideButton);
  Check('TVdProDateEdit.VdGuideButton', D.VdGuideButton);
  Check('TVdProSearchEdit.VdGuideButton', S.VdGuideButton);
  Check('TvdUnit.CallerForm', U.CallerForm);
  Check('TVdProItems.VdImage1', I.VdImage1);
  Check('TVdProItems.VdImage2', I.VdImage2);
  Check('TagObject', L.TagObject);
  Check('TPythonEngine.IO', Py.IO);
  Check('TvdPythonEngine.PyInputOutput', VPy.PyInputOutput);
  Check('TvdMQTT.vdMQTTClient', Q.vdMQTTClient);
  Q.Free;
  C.Free;
  IO.Free;
  VPy.Free;
  Py.Free;

  T.Free;
  Pic.Free;
  U.Free;
  I.Free;
  F.Free;
end.
