object CountForm: TCountForm
  Caption = 'Depo Sayımı'
  ClientWidth = 320
  ClientHeight = 160
  OnShow = FormShow
  object Label1: TLabel
    Position.X = 24
    Position.Y = 24
    Width = 260
    Height = 24
    Text = ''
  end
  object AddButton: TButton
    Position.X = 24
    Position.Y = 72
    Width = 120
    Height = 36
    Text = '+1'
    OnClick = AddButtonClick
  end
end
