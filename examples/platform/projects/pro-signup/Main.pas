// A sign-up form made of pro controls: edits of several input kinds whose errors show in their
// error captions, a date edit, a switch, a radio group and a combo box, and a pro button with a
// picture from the project's assets. Saving validates every field and stores the record in the
// project's cloud data ("Customers").
var
  F: TForm;
  Card, Col: TVdProPanel;
  Title, Badge: TVdProLabel;
  NameEdit, MailEdit, PhoneEdit, HeightEdit, PassEdit: TVdProEdit;
  BirthEdit: TVdProDateEdit;
  Kind: TVdProRadioGroup;
  City: TVDProComboBox;
  News: TVdProSwitch;
  SaveButton, ClearButton, Avatar: TVdProButton;
  Saved: Integer;

// A caption over the field that follows it.
procedure Caption(AName, AText: String);
var L: TVdProLabel;
begin
  L := F.AddNewProLabel(Col, AName, AText);
  L.Align := 1;
  L.Height := 18;
  L.Margins.Left := 2;
  L.Margins.Top := 6;
  L.ProSettings.FontHorzAlign := 0;
  L.ProSettings.FontSize := 12;
  L.ProSettings.FontWeight := 600;
  L.ProSettings.FontColor := $FF475569;
end;

// A field under its caption, with room below it for its error text.
procedure Place(AControl: TVdProVisualControl; AHeight: Integer);
begin
  AControl.Align := 1;
  AControl.Height := AHeight;
  AControl.Margins.Top := 2;
  AControl.Margins.Bottom := 14;
end;

function NewEdit(AName, ACaption, APrompt: String): TVdProEdit;
var E: TVdProEdit;
begin
  Caption(AName + 'Caption', ACaption);
  E := F.AddNewProEdit(Col, AName, APrompt);
  Place(E, 36);
  E.ProSettings.BorderColor := $FFCBD5E1;
  E.ProSettings.CornerRadius := 8;
  E.ProSettings.FontHorzAlign := 0;
  E.ProSettings.FontSize := 14;
  Result := E;
end;

// Shows or clears the error of one field; answers whether it is in order.
function Check(AControl: TVdProVisualControl; AOk: Boolean; AMessage: String): Boolean;
begin
  AControl.HasError := not AOk;
  if AOk then AControl.ErrorText := '' else AControl.ErrorText := AMessage;
  Result := AOk;
end;

// A text as a JSON string.
function JsonStr(S: String): String;
var I: Integer; C: String;
begin
  Result := '"';
  for I := 1 to Length(S) do
  begin
    C := Copy(S, I, 1);
    if (C = '"') or (C = '\') then Result := Result + '\';
    Result := Result + C;
  end;
  Result := Result + '"';
end;

procedure SaveClick(Sender);
var Ok: Boolean; Json, Kinds: String;
begin
  Ok := Check(NameEdit, Length(Trim(NameEdit.Text)) >= 3, 'Ad soyad en az 3 harf olmalı.');
  Ok := Check(MailEdit, (Pos('@', MailEdit.Text) > 1) and (Pos('.', MailEdit.Text) > 0), 'Geçerli bir e-posta yazın.') and Ok;
  Ok := Check(PhoneEdit, Length(PhoneEdit.Text) = 10, 'Telefon 10 haneli olmalı.') and Ok;
  Ok := Check(HeightEdit, (not HeightEdit.IsNull) and (HeightEdit.GetAsFloat >= 50) and (HeightEdit.GetAsFloat <= 250), 'Boy santimetre olarak 50-250 arası olmalı.') and Ok;
  Ok := Check(PassEdit, Length(PassEdit.Text) >= 6, 'Şifre en az 6 karakter olmalı.') and Ok;
  Ok := Check(BirthEdit, BirthEdit.HasDate, 'Doğum tarihini seçin.') and Ok;
  Ok := Check(City, City.ItemIndex >= 0, 'Bir şehir seçin.') and Ok;
  Ok := Check(Kind, Kind.ItemIndex >= 0, 'Üyelik tipini seçin.') and Ok;
  if not Ok then
  begin
    Badge.Text := 'Eksik ya da hatalı alanlar var';
    Badge.ProSettings.BackgroundColor := $FFFDE7E7;
    Badge.ProSettings.FontColor := $FFC62828;
    Exit;
  end;
  if Kind.ItemIndex = 0 then Kinds := 'Bireysel' else if Kind.ItemIndex = 1 then Kinds := 'Kurumsal' else Kinds := 'Öğrenci';
  Json := '[{"Name":' + JsonStr(Trim(NameEdit.Text)) +
          ',"Email":' + JsonStr(Trim(MailEdit.Text)) +
          ',"Phone":' + JsonStr(PhoneEdit.Text) +
          ',"Height":' + JsonStr(HeightEdit.Text) +
          ',"BirthDate":' + JsonStr(BirthEdit.Text) +
          ',"City":' + JsonStr(City.GetValueIndex(City.ItemIndex)) +
          ',"Kind":' + JsonStr(Kinds) +
          ',"Newsletter":' + JsonStr(IntToStr(Ord(News.IsChecked))) + '}]';
  if Vandrel.DBCloudPostJSON(3, Json) then
  begin
    Saved := Saved + 1;
    Badge.Text := 'Kaydedildi (' + IntToStr(Saved) + ')';
    Badge.ProSettings.BackgroundColor := $FFE3F5E9;
    Badge.ProSettings.FontColor := $FF1E7A3D;
  end
  else
  begin
    Badge.Text := 'Kaydedilemedi: ' + Vandrel.DBLastError;
    Badge.ProSettings.BackgroundColor := $FFFDE7E7;
    Badge.ProSettings.FontColor := $FFC62828;
  end;
end;

procedure ClearClick(Sender);
begin
  NameEdit.Text := ''; MailEdit.Text := ''; PhoneEdit.Text := '';
  HeightEdit.Text := ''; PassEdit.Text := ''; BirthEdit.Text := '';
  Check(NameEdit, True, ''); Check(MailEdit, True, ''); Check(PhoneEdit, True, '');
  Check(HeightEdit, True, ''); Check(PassEdit, True, ''); Check(BirthEdit, True, '');
  Check(City, True, ''); Check(Kind, True, '');
  Badge.Text := 'Bilgilerinizi girin';
  Badge.ProSettings.BackgroundColor := $FFF1F4F9;
  Badge.ProSettings.FontColor := $FF1F2937;
  NameEdit.SetFocus;
end;

begin
  Saved := 0;
  F := TForm.Create(nil);
  F.Caption := 'Pro Kayıt';

  Title := F.AddNewProLabel(F, 'Title', 'Yeni üyelik');
  Title.Align := 1;
  Title.Height := 40;
  Title.Margins.Left := 24; Title.Margins.Top := 8;
  Title.ProSettings.FontHorzAlign := 0;
  Title.ProSettings.FontSize := 22;
  Title.ProSettings.FontWeight := 700;
  Title.ProSettings.FontColor := $FF0F172A;
  Badge := F.AddNewProStatusBadge(F, 'Badge', 'Bilgilerinizi girin', '');

  // The profile picture: a round pro button whose picture is one of the project's assets.
  Avatar := F.AddNewProButton(F, 'Avatar', '');
  Avatar.Align := 0;
  Avatar.Width := 44; Avatar.Height := 44;
  Avatar.Left := 580; Avatar.Top := 6;
  Avatar.ProSettings.CornerRadius := 22;
  Avatar.vdSetImage('signup-avatar.png');

  Card := F.AddNewProPanel(F, 'Card');
  Card.Align := 21;
  Card.Margins.Left := 20; Card.Margins.Right := 20; Card.Margins.Bottom := 12;
  Card.Padding.Left := 16; Card.Padding.Right := 16; Card.Padding.Top := 4;
  Card.ProSettings.BackgroundColor := $FFFFFFFF;
  Card.ProSettings.BorderColor := $FFE2E8F0;
  Card.ProSettings.CornerRadius := 14;

  // Two columns: the person on the left, the membership on the right.
  Col := F.AddNewProPanel(Card, 'PersonColumn');
  Col.Align := 5;
  Col.Width := 300;
  Col.Margins.Right := 16;

  NameEdit := NewEdit('NameEdit', 'Ad soyad', 'Adınız ve soyadınız');
  MailEdit := NewEdit('MailEdit', 'E-posta', 'ornek@alan.com');
  PhoneEdit := NewEdit('PhoneEdit', 'Telefon', '5xxxxxxxxx');
  PhoneEdit.VdTypeOfField := 4;
  PhoneEdit.MaxLength := 10;
  HeightEdit := NewEdit('HeightEdit', 'Boy (cm)', '175');
  HeightEdit.VdTypeOfField := 4;
  HeightEdit.MaxLength := 3;
  PassEdit := NewEdit('PassEdit', 'Şifre', 'En az 6 karakter');
  PassEdit.PasswordChar := '*';

  Col := F.AddNewProPanel(Card, 'MembershipColumn');
  Col.Align := 21;

  Caption('BirthCaption', 'Doğum tarihi');
  BirthEdit := F.AddNewProDateEdit(Col, 'BirthEdit');
  Place(BirthEdit, 36);
  BirthEdit.ProSettings.BorderColor := $FFCBD5E1;
  BirthEdit.ProSettings.CornerRadius := 8;
  BirthEdit.ProSettings.FontHorzAlign := 0;
  BirthEdit.ProSettings.FontSize := 14;

  Caption('CityCaption', 'Şehir');
  City := F.AddNewProComboBox(Col, 'City');
  Place(City, 36);
  City.ProSettings.BorderColor := $FFCBD5E1;
  City.ProSettings.CornerRadius := 8;
  City.ProSettings.BackgroundColor := $FFFFFFFF;
  City.ProSettings.FontHorzAlign := 0;
  City.ProSettings.FontSize := 14;
  City.AddItem('İstanbul', '34'); City.AddItem('Ankara', '06'); City.AddItem('İzmir', '35');
  City.AddItem('Bursa', '16'); City.AddItem('Antalya', '07'); City.AddItem('Konya', '42');
  City.AddItem('Adana', '01'); City.AddItem('Trabzon', '61'); City.AddItem('Eskişehir', '26');
  City.AddItem('Kayseri', '38'); City.AddItem('Samsun', '55'); City.AddItem('Van', '65');

  Caption('KindCaption', 'Üyelik tipi');
  Kind := F.AddNewProRadioGroup(Col, 'Kind');
  Kind.AddItem('Bireysel'); Kind.AddItem('Kurumsal'); Kind.AddItem('Öğrenci');
  Kind.Margins.Bottom := 10;

  Caption('NewsCaption', 'Kampanya bülteni almak istiyorum');
  News := F.AddNewProSwitch(Col, 'News');
  News.Align := 1;
  News.Margins.Right := 250;
  News.Margins.Top := 4;

  // Tab order: the edits, then the combo box.
  NameEdit.SetNextFocus(MailEdit);
  MailEdit.SetNextFocus(PhoneEdit);
  PhoneEdit.SetNextFocus(HeightEdit);
  HeightEdit.SetNextFocus(PassEdit);
  PassEdit.SetNextFocus(BirthEdit);
  BirthEdit.SetNextFocus(City);

  ClearButton := F.AddNewProSecondaryButton(F, 'ClearButton', 'Temizle');
  ClearButton.Align := 13;
  SaveButton := F.AddNewProButton(F, 'SaveButton', 'Kaydet');
  SaveButton.Align := 13;
  SaveButton.Height := 46;
  SaveButton.Margins.Left := 20; SaveButton.Margins.Right := 20; SaveButton.Margins.Bottom := 4;
  SaveButton.ProSettings.BackgroundColor := $FF4C6FFF;
  SaveButton.ProSettings.HoverColor := $FF3F5FF5;
  SaveButton.ProSettings.PressedColor := $FF344ED4;
  SaveButton.ProSettings.FontColor := $FFFFFFFF;
  SaveButton.ProSettings.FontSize := 15;
  SaveButton.ProSettings.FontWeight := 600;
  SaveButton.ProSettings.CornerRadius := 12;
  SaveButton.ProSettings.ShadowEnabled := True;
  SaveButton.ProSettings.ShadowOpacity := 0.2;
  F.AddNewEvent(SaveButton, tbeOnClick, 'SaveClick');
  F.AddNewEvent(ClearButton, tbeOnClick, 'ClearClick');

  F.Show;
  NameEdit.SetFocus;
end.
