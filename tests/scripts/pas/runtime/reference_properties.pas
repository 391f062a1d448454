// A property that names an object it does not own reads nil once that object is freed, and
// reads the object while it lives; it never hands out the freed object, nor a newer one made at
// its address.
var F, L, P, E, D, S, I, U, T, Target, Pic;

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
  Check('set, nil', L.BtFocusControl);
  ShowMessage(L.VdFocusControl.ClassName + ' ' + I.VdImage2.ClassName + ' ' + U.CallerForm.ClassName);

  Target.Free;
  Pic.Free;
  T.Free;
  Target := TButton.Create(F);
  Pic := TBitmap.Create(2, 2);
  T := TStringList.Create;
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

  T.Free;
  Pic.Free;
  U.Free;
  I.Free;
  F.Free;
end.
