// Basis forms: a form with its own top bar and back button that pushes a second form, shows
// each kind of toast, opens the in-app browser on a page of the project, and runs a modal form.
var
  Home, Second, Dialog: TvdForm;
  Info: TvdLabel;
  Address: TvdEdit;
  Taps: Integer;

// A button at the top of parent that runs routine when clicked.
function NewButton(AForm: TvdForm; AParent: TControl; AName, ACaption, ARoutine: String): TvdButton;
var B: TvdButton;
begin
  B := AForm.AddNewButton(AParent, AName, ACaption);
  B.Align := 1;
  B.Height := 44;
  B.Margins.Left := 24; B.Margins.Right := 24; B.Margins.Top := 10;
  AForm.AddNewEvent(B, tbeOnClick, ARoutine);
  Result := B;
end;

function NewText(AForm: TvdForm; AName, AText: String): TvdLabel;
var L: TvdLabel;
begin
  L := AForm.AddNewLabel(AForm, AName, AText);
  L.Align := 1;
  L.Height := 32;
  L.Margins.Left := 24; L.Margins.Top := 12;
  Result := L;
end;

procedure ToastTapped;
begin
  Taps := Taps + 1;
  Info.Text := 'Bildirime dokunuldu: ' + IntToStr(Taps);
end;

procedure ShowToasts(Sender);
begin
  Toast.Success('Kayıt tamamlandı.');
  Toast.Error('Bağlantı kurulamadı.', '{"position":"top","title":"Hata"}');
  Toast.Warning('Pil seviyesi düşük.');
  Toast.Info('Yeni sürüm hazır.', '{"position":"center"}');
  Toast.Show('Dokunun: bir rutin çalışır.', '{"onPress":"ToastTapped","durationMs":0,"icon":"☞"}');
  Info.Text := 'Beş bildirim sırayla gösterilir.';
end;

procedure OpenSecond(Sender);
begin
  Second := TvdForm.Create(nil);
  Second.Caption := 'İkinci Form';
  Second.SetFormColor('#E0F2FE', '', 0);
  NewText(Second, 'SecondText', 'Geri düğmesi bir önceki forma döner.');
  NewButton(Second, Second, 'SecondToast', 'Buradan bildirim göster', 'ShowToasts');
  Second.vdShow;
end;

procedure OpenBrowser(Sender);
begin
  // A bare address gets "https://"; a Markdown link "[Sayfa](adres)" opens its address.
  InAppBrowser.Open(Address.Text);
end;

procedure CloseDialog(Sender);
begin
  Dialog.vdHide;
end;

procedure OpenModal(Sender);
var Note: TvdLabel;
begin
  Dialog := TvdForm.Create(nil);
  Dialog.Caption := 'Modal Form';
  Dialog.Width := 420; Dialog.Height := 300;
  Dialog.vdTopBarVolume := False;
  Dialog.SetFormColor('#FEF3C7', '', 0);
  // Without top bar the back button floats in the corner: the text starts below it.
  Note := NewText(Dialog, 'DialogText', 'Üst çubuk kapalı: geri düğmesi köşede durur.');
  Note.Margins.Top := 68;
  NewButton(Dialog, Dialog, 'DialogClose', 'Kapat', 'CloseDialog');
  Dialog.RunModal;
end;

begin
  Taps := 0;
  Home := TvdForm.Create(nil);
  Home.Caption := 'Temel Formlar';
  Home.SetFormColor('#F6F8FC', '', 0);
  NewText(Home, 'Title', 'Temel form: üst çubuk, geri düğmesi ve bildirimler');
  NewButton(Home, Home, 'PushButton', 'İkinci formu aç', 'OpenSecond');
  NewButton(Home, Home, 'ToastButton', 'Bildirimleri göster', 'ShowToasts');
  Address := Home.AddNewEdit(Home, 'AddressEdit', 'Sayfa adresi');
  Address.Align := 1;
  Address.Height := 36;
  Address.Margins.Left := 24; Address.Margins.Right := 24; Address.Margins.Top := 14;
  // The project's own page, as the platform stand-in serves it (run.sh's default port).
  Address.Text := '127.0.0.1:8443/files/1c8f5d2b-3e46-4a4f-8b72-8e2a3d4c5b58/hakkinda.html';
  NewButton(Home, Home, 'BrowserButton', 'Uygulama içi tarayıcıda aç', 'OpenBrowser');
  NewButton(Home, Home, 'ModalButton', 'Modal form aç', 'OpenModal');
  Info := NewText(Home, 'Info', 'Bir düğmeye basın.');
  Home.Show;
end.
