//{$FORM TInventoryForm, InventoryForm}
// The inventory lives in an encrypted SQLite file in the project's files folder: only the
// password it was made with opens it again. Names reach SQL only through QuotedStr and
// quantities only as numbers.
var Crypto, Opened;

procedure FormShow(Sender);
begin
  Crypto := TVDCrypto.Create;
  Opened := False;
  LblStatus.Text := 'Parolayı yazıp envanteri açın.';
end;

// The inventory, one line per item, read row by row.
procedure ShowItems;
var q, lines;
begin
  lines := '';
  q := Vandrel.DBSQLiteQueryWith('select name, qty from items order by name');
  q.OpenOrExecute;
  while not q.EndOfRows do
  begin
    lines := lines + q.FieldText('name') + ': ' + q.FieldText('qty') + ' adet' + #13#10;
    q.NextRow;
  end;
  MemoItems.Text := lines;
end;

procedure BtnOpenClick(Sender);
begin
  if EdPassword.Text = '' then
  begin
    LblStatus.Text := 'Önce bir parola yazın.';
    Exit;
  end;
  try
    Vandrel.DBSQLiteConnect(Vandrel.AppFilesPath + 'envanter.db', EdPassword.Text);
    Vandrel.DBSQLiteExec('create table if not exists items(name text primary key, qty integer not null)');
    Opened := True;
    LblStatus.Text := 'Envanter açık.';
    ShowItems;
  except
    Opened := False;
    MemoItems.Text := '';
    LblStatus.Text := 'Açılamadı: parola yanlış olabilir.';
  end;
end;

function Quantity;
begin
  Result := StrToIntDef(Trim(EdQty.Text), -1);
end;

// Whether the inventory is open and a name and a quantity (0 or more) are typed.
function InputReady;
begin
  Result := False;
  if not Opened then
    LblStatus.Text := 'Önce envanteri açın.'
  else if (Trim(EdName.Text) = '') or (Quantity < 0) then
    LblStatus.Text := 'Ürün adı ve 0 ya da daha büyük bir adet yazın.'
  else
    Result := True;
end;

procedure BtnAddClick(Sender);
begin
  if not InputReady then Exit;
  try
    Vandrel.DBSQLiteExec('insert into items(name, qty) values(' + QuotedStr(Trim(EdName.Text)) + ', ' +
      IntToStr(Quantity) + ')');
    LblStatus.Text := Trim(EdName.Text) + ' eklendi.';
  except
    LblStatus.Text := 'Bu ürün zaten var: Güncelle ile adedini değiştirin.';
  end;
  ShowItems;
end;

procedure BtnUpdateClick(Sender);
begin
  if not InputReady then Exit;
  Vandrel.DBSQLiteExec('update items set qty = ' + IntToStr(Quantity) + ' where name = ' +
    QuotedStr(Trim(EdName.Text)));
  LblStatus.Text := Trim(EdName.Text) + ' güncellendi.';
  ShowItems;
end;

procedure BtnHashClick(Sender);
begin
  Crypto.SHA2Hash.hashSizeBits := 256;
  LblHash.Text := Crypto.SHA2Hash.Hash(EdText.Text);
end;

procedure BtnTokenClick(Sender);
begin
  if EdSecret.Text = '' then
  begin
    MemoToken.Text := 'Önce bir jeton anahtarı yazın.';
    Exit;
  end;
  Crypto.JWT.SetClaim('sub', 'demo@vandrel.app');
  Crypto.JWT.SetClaim('text', EdText.Text);
  Crypto.JWT.SetClaim('iat', DateTimeToUnix(Now));
  MemoToken.Text := Crypto.JWT.CompactToken(EdSecret.Text, 256);
end;

begin
end.
