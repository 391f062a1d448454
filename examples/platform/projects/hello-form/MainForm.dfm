object MainForm: TMainForm
  Caption = 'Merhaba'
  ClientWidth = 360
  ClientHeight = 220
  OnShow = FormShow
  object Label1: TLabel
    Position.X = 24
    Position.Y = 24
    Width = 300
    Height = 24
    Text = ''
  end
  object Button1: TButton
    Position.X = 24
    Position.Y = 72
    Width = 140
    Height = 36
    Text = 'Tıkla'
    OnClick = Button1Click
  end
  object CloseButton: TButton
    Position.X = 184
    Position.Y = 72
    Width = 140
    Height = 36
    Text = 'Kapat'
    OnClick = CloseButtonClick
  end
end
