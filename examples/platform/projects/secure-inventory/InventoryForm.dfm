object InventoryForm: TInventoryForm
  Caption = 'Şifreli Envanter'
  ClientWidth = 540
  ClientHeight = 640
  OnShow = FormShow
  object LblPassword: TLabel
    Position.X = 16
    Position.Y = 20
    Width = 110
    Height = 24
    Text = 'Parola'
  end
  object EdPassword: TEdit
    Position.X = 130
    Position.Y = 16
    Width = 250
    Height = 32
    Password = True
  end
  object BtnOpen: TButton
    Position.X = 394
    Position.Y = 16
    Width = 130
    Height = 32
    Text = 'Aç'
    OnClick = BtnOpenClick
  end
  object LblStatus: TLabel
    Position.X = 16
    Position.Y = 58
    Width = 508
    Height = 24
    Text = ''
  end
  object EdName: TEdit
    Position.X = 16
    Position.Y = 92
    Width = 200
    Height = 32
    TextPrompt = 'Ürün'
  end
  object EdQty: TEdit
    Position.X = 226
    Position.Y = 92
    Width = 80
    Height = 32
    TextPrompt = 'Adet'
  end
  object BtnAdd: TButton
    Position.X = 316
    Position.Y = 92
    Width = 100
    Height = 32
    Text = 'Ekle'
    OnClick = BtnAddClick
  end
  object BtnUpdate: TButton
    Position.X = 424
    Position.Y = 92
    Width = 100
    Height = 32
    Text = 'Güncelle'
    OnClick = BtnUpdateClick
  end
  object MemoItems: TMemo
    Position.X = 16
    Position.Y = 134
    Width = 508
    Height = 200
    ReadOnly = True
  end
  object EdText: TEdit
    Position.X = 16
    Position.Y = 350
    Width = 360
    Height = 32
    TextPrompt = 'Özeti alınacak metin'
  end
  object BtnHash: TButton
    Position.X = 386
    Position.Y = 350
    Width = 138
    Height = 32
    Text = 'SHA-256'
    OnClick = BtnHashClick
  end
  object LblHash: TLabel
    Position.X = 16
    Position.Y = 390
    Width = 508
    Height = 24
    Text = ''
  end
  object EdSecret: TEdit
    Position.X = 16
    Position.Y = 428
    Width = 360
    Height = 32
    Password = True
    TextPrompt = 'Jeton anahtarı'
  end
  object BtnToken: TButton
    Position.X = 386
    Position.Y = 428
    Width = 138
    Height = 32
    Text = 'HS256 jetonu'
    OnClick = BtnTokenClick
  end
  object MemoToken: TMemo
    Position.X = 16
    Position.Y = 470
    Width = 508
    Height = 150
    ReadOnly = True
    WordWrap = True
  end
end
