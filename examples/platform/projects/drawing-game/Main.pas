// A drawing pad on the paint box, with tool and colour buttons, and a small sprite game on the
// game form: every tick of a timer sets off an explosion whose picture strip ("boom.png") is an
// asset of the project on the platform.
var
  F: TForm;
  Tools: TVdPanel;
  Pad: TvdPaintBox;
  Info: TvdLabel;
  Game: TvdGameForm;
  Ticker: TVdTimer;
  Score: TvdLabel;
  Hits: Integer;

function AddTool(AName, ACaption, AProc: String): TvdButton;
var B: TvdButton;
begin
  B := F.AddNewButton(Tools, AName, ACaption);
  B.Align := 5;
  B.Width := 70;
  B.Margins.Left := 3; B.Margins.Top := 6; B.Margins.Bottom := 6;
  F.AddNewEvent(B, tbeOnClick, AProc);
  Result := B;
end;

procedure Tool(ATool: Integer; ANoFill: Boolean; AText: String);
begin
  Pad.FuncDraw := ATool;
  Pad.NoFill := ANoFill;
  Info.Text := AText;
end;

procedure PenClick(Sender);
begin
  Tool(1, False, 'Kalem: serbest çizim');
end;

procedure LineClick(Sender);
begin
  Tool(2, False, 'Çizgi: basıp sürükleyin');
end;

procedure RectClick(Sender);
begin
  Tool(3, False, 'Dolu dikdörtgen');
end;

procedure EllipseClick(Sender);
begin
  Tool(4, True, 'Elips');
end;

procedure ClearClick(Sender);
begin
  Pad.FillColor(vdAlphaColor.clWhite);
  Info.Text := 'Temizlendi';
end;

procedure RedClick(Sender);
begin
  Pad.ForegroundColor := vdAlphaColor.clCrimson;
  Pad.BackgroundColor := vdAlphaColor.clGold;
end;

procedure BlueClick(Sender);
begin
  Pad.ForegroundColor := vdAlphaColor.vdHexToColor('#1E3A8A');
  Pad.BackgroundColor := vdAlphaColor.clLightskyblue;
end;

procedure ThickClick(Sender);
begin
  if Pad.Thickness < 10 then
    Pad.Thickness := Pad.Thickness + 3
  else
    Pad.Thickness := 1;
  Info.Text := 'Kalınlık: ' + FloatToStr(Pad.Thickness);
end;

procedure TickGame(Sender);
begin
  Hits := Hits + 1;
  Game.vdAnimation(60 + Random(560), 120 + Random(440), 90, 'boom.png');
  Score.Text := 'Patlama: ' + IntToStr(Hits);
end;

// The game form's back button closes it, and a closed script form is gone: each visit builds
// a fresh one.
procedure GameClick(Sender);
begin
  Hits := 0;
  Game := TvdGameForm.Create(nil);
  Game.Caption := 'Sprite Oyunu';
  Game.AnimationWidth := 64;
  Game.AnimationHeight := 64;
  Game.ActiveAnimation.Duration := 0.6;
  Score := Game.AddNewLabel(Game, 'Score', 'Patlama: 0');
  Score.Align := 1;
  Score.Height := 32;
  Score.Margins.Left := 24;
  Ticker := Game.AddNewTimer(Game, 'Ticker', 150);
  Game.AddNewEvent(Ticker, tbeOnTimer, 'TickGame');
  Game.Show;
end;

begin
  Hits := 0;
  F := TForm.Create(nil);
  F.Caption := 'Çizim ve Oyun';

  Tools := F.AddNewPanel(F, 'Tools');
  vdComponent.SetupComponent(Tools, '{"align": "MostTop", "Height": 52, "MarginLeft": 8, "MarginRight": 8}');
  AddTool('PenButton', 'Kalem', 'PenClick');
  AddTool('LineButton', 'Çizgi', 'LineClick');
  AddTool('RectButton', 'Kutu', 'RectClick');
  AddTool('EllipseButton', 'Elips', 'EllipseClick');
  AddTool('RedButton', 'Kırmızı', 'RedClick');
  AddTool('BlueButton', 'Mavi', 'BlueClick');
  AddTool('ThickButton', 'Kalınlık', 'ThickClick');
  AddTool('ClearButton', 'Temizle', 'ClearClick');
  AddTool('GameButton', 'Oyun', 'GameClick');

  Info := F.AddNewLabel(F, 'Info', 'Kalem: serbest çizim');
  vdComponent.SetupComponent(Info, '{"Align": "Bottom", "Height": 28, "MarginLeft": 16}');

  Pad := TvdPaintBox.Create(F);
  Pad.Name := 'Pad';
  Pad.Margins.Left := 12; Pad.Margins.Right := 12; Pad.Margins.Top := 8; Pad.Margins.Bottom := 8;
  Pad.Thickness := 4;
  Pad.ForegroundColor := vdAlphaColor.clNavy;

  F.Show;
end.
