// Two network services from one script: a REST call to the platform's public version check,
// run in the background with a busy indicator, and a chat between the running copies of this
// project over the project channel (every window that opens the project joins it).
var
  F: TForm;
  Row: TVdPanel;
  AddressEdit, NickEdit, MessageEdit: TvdEdit;
  AskButton, SendButton: TvdButton;
  RestInfo, ChatInfo: TvdLabel;
  ReplyMemo, ChatMemo: TVdMemo;
  Busy: TVdTimer;
  Rest: TVDRest;
  Chat: TvdMQTT;
  Dots: Integer;

// A row at the top with a caption on the left; answers the row.
function NewRow(AName, ACaption: String): TVdPanel;
var P: TVdPanel; L: TvdLabel;
begin
  P := F.AddNewPanel(F, AName);
  P.Align := 1;
  P.Height := 44;
  P.Margins.Left := 16; P.Margins.Right := 16; P.Margins.Top := 6;
  L := F.AddNewLabel(P, AName + 'Caption', ACaption);
  L.Align := 5;
  L.Width := 110;
  L.Margins.Left := 8;
  Result := P;
end;

procedure Fill(AControl: TControl);
begin
  AControl.Align := 21;
  AControl.Margins.Left := 8; AControl.Margins.Right := 8;
  AControl.Margins.Top := 6; AControl.Margins.Bottom := 6;
end;

function NewButton(AParent: TVdPanel; AName, ACaption: String): TvdButton;
begin
  Result := F.AddNewButton(AParent, AName, ACaption);
  Result.Align := 9;
  Result.Width := 120;
  Result.Margins.Top := 6; Result.Margins.Bottom := 6; Result.Margins.Right := 8;
end;

// --- REST --------------------------------------------------------------------------------

procedure BusyTick(Sender);
begin
  Dots := (Dots + 1) mod 4;
  RestInfo.Text := 'İstek gönderildi, yanıt bekleniyor' + Copy('...', 1, Dots);
end;

procedure RestCompleted(Sender);
begin
  Busy.Enabled := False;
  AskButton.Enabled := True;
  if Rest.StatusCode = 0 then
    RestInfo.Text := 'İstek tamamlanamadı: ' + Rest.StatusText
  else
    RestInfo.Text := 'Yanıt geldi: ' + IntToStr(Rest.StatusCode) + ' ' + Rest.StatusText;
  ReplyMemo.Text := Rest.Response;
end;

procedure AskClick(Sender);
begin
  Rest.BaseURL := Trim(AddressEdit.Text);
  Rest.Resource := 'Projects/VersControl';
  Rest.AddQuery('platform', 'linux');
  Rest.AddQuery('currentVersion', '1.0.24');
  AskButton.Enabled := False;
  ReplyMemo.Text := '';
  Dots := 0;
  BusyTick(nil);
  Busy.Enabled := True;
  Rest.ExecuteAsync;
end;

// --- Chat --------------------------------------------------------------------------------

procedure ChatStatus(Sender);
begin
  SendButton.Enabled := Chat.Connected;
  if Chat.Connected then
    ChatInfo.Text := 'Sohbet kanalına bağlı: ' + Chat.OwnerProjectGUID + '/' + Chat.Channel
  else
    ChatInfo.Text := 'Sohbet kanalına bağlanılamadı; yeniden deneniyor.';
end;

procedure AddChatLine(S: String);
begin
  if ChatMemo.Text = '' then
    ChatMemo.Text := S
  else
    ChatMemo.Text := ChatMemo.Text + Chr(10) + S;
end;

procedure ChatReceived(Sender);
begin
  // The sender mark is whatever the other window wrote: shown as text, never trusted.
  if Chat.ReceivedAlright then
    AddChatLine(Chat.ReceivedMessage)
  else
    AddChatLine('(ben) ' + Chat.ReceivedMessage);
end;

procedure SendClick(Sender);
var Nick: String;
begin
  if Trim(MessageEdit.Text) = '' then
    Exit;
  Nick := Trim(NickEdit.Text);
  if Nick = '' then
    Nick := 'Misafir';
  Chat.Send(Nick + ': ' + MessageEdit.Text);
  MessageEdit.Text := '';
  MessageEdit.SetFocus;
end;

begin
  F := TForm.Create(nil);
  F.Caption := 'Ağ Sohbeti';
  F.Width := 760;
  F.Height := 640;

  Row := NewRow('AddressRow', 'Platform');
  AskButton := NewButton(Row, 'AskButton', 'Sürümü sor');
  AddressEdit := F.AddNewEdit(Row, 'AddressEdit', 'https://127.0.0.1:8443/services');
  AddressEdit.Text := 'https://127.0.0.1:8443/services';
  Fill(AddressEdit);

  RestInfo := F.AddNewLabel(F, 'RestInfo', 'Platformun sürüm denetimini arka planda çağırır.');
  RestInfo.Align := 1;
  RestInfo.Height := 24;
  RestInfo.Margins.Left := 24;

  ReplyMemo := F.AddNewMemo(F, 'ReplyMemo', '');
  ReplyMemo.Align := 1;
  ReplyMemo.Height := 110;
  ReplyMemo.Margins.Left := 16; ReplyMemo.Margins.Right := 16;

  Row := NewRow('NickRow', 'Takma ad');
  NickEdit := F.AddNewEdit(Row, 'NickEdit', 'Adınız');
  Fill(NickEdit);

  Row := NewRow('MessageRow', 'Mesaj');
  SendButton := NewButton(Row, 'SendButton', 'Gönder');
  SendButton.Enabled := False;
  MessageEdit := F.AddNewEdit(Row, 'MessageEdit', 'Bir şeyler yazın');
  Fill(MessageEdit);

  ChatInfo := F.AddNewLabel(F, 'ChatInfo', 'Sohbet kanalına bağlanılıyor...');
  ChatInfo.Align := 1;
  ChatInfo.Height := 24;
  ChatInfo.Margins.Left := 24;

  ChatMemo := F.AddNewMemo(F, 'ChatMemo', '');
  Fill(ChatMemo);
  ChatMemo.Margins.Left := 16; ChatMemo.Margins.Right := 16; ChatMemo.Margins.Bottom := 16;

  Busy := F.AddNewTimer(F, 'Busy', 300);
  Busy.Enabled := False;
  F.AddNewEvent(Busy, tbeOnTimer, 'BusyTick');
  F.AddNewEvent(AskButton, tbeOnClick, 'AskClick');
  F.AddNewEvent(SendButton, tbeOnClick, 'SendClick');

  Rest := F.NewRest('Rest');
  Rest.OnCompleted := 'RestCompleted';

  // Every window gets its own client id, so each one sees the others' messages as theirs.
  Chat := F.NewMQTT(Vandrel.Project_GUID, VandrelCreateGUID);
  Chat.OnStatusChanged := 'ChatStatus';
  Chat.OnPublishReceived := 'ChatReceived';
  Chat.Connect;

  F.Show;
  NickEdit.SetFocus;
end.
