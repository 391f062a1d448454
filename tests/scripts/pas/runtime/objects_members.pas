// The members every object and every component has, on a script's form: ClassName and its
// kin, FindComponent, Components, Owner; Create(owner) then Free; freeing what the script may
// not free, and freeing twice, stay clear errors.
var F, L, B, T, X, P, N;

procedure ButtonClick(Sender);
begin
  ShowMessage('clicked ' + Sender.ClassName + ' ' + VarToStr(Sender.InheritsFrom(TButton)));
end;

begin
  F := TForm.Create(Self);
  L := F.AddNewLabel(F, 'Label1', 'Hello');
  B := F.AddNewButton(F, 'Button1', 'Go');
  ShowMessage(L.ClassName);
  ShowMessage(B.ClassName + ' ' + TButton.ClassName);
  ShowMessage(L.Owner.ClassName);
  ShowMessage(F.FindComponent('label1').Name);
  ShowMessage(Assigned(F.FindComponent('Missing')));
  ShowMessage(F.Components[B.ComponentIndex].Name);
  ShowMessage(F.Components[L.ComponentIndex].ClassName);
  ShowMessage(L.ClassNameIs('TVDLABEL'));
  ShowMessage(B.InheritsFrom(TButton));
  ShowMessage(B.InheritsFrom(TComponent));
  ShowMessage(B.InheritsFrom('TControl'));
  ShowMessage(B.InheritsFrom(TLabel));
  ShowMessage(L.Equals(F.FindComponent('Label1')));
  ShowMessage(L.ToString);
  B.OnClick := 'ButtonClick';
  B.Click;

  T := TTimer.Create(Self);
  T.Free;
  X := TLabel.Create(F);
  X.Name := 'Made';
  ShowMessage(F.ComponentCount);
  X.Free;
  ShowMessage(F.ComponentCount);
  ShowMessage(Assigned(F.FindComponent('Made')));
  try
    X.Free;
  except
    ShowMessage('again: ' + LastExceptionMessage);
  end;
  try
    Application.Free;
  except
    ShowMessage('held: ' + LastExceptionMessage);
  end;
  try
    F.Components[99].Name := 'x';
  except
    ShowMessage('bounds: ' + LastExceptionMessage);
  end;
  // A form's furniture is the form's: DestroyComponents frees nothing then.
  N := F.ComponentCount;
  try
    F.DestroyComponents;
  except
    ShowMessage(LastExceptionMessage);
  end;
  ShowMessage(F.ComponentCount = N);
  // What the script made, it may move and free.
  P := TLayout.Create(F);
  X := TLabel.Create(P);
  TTimer.Create(P);
  ShowMessage(P.ComponentCount);
  P.RemoveComponent(X);
  ShowMessage(IntToStr(P.ComponentCount) + ' ' + VarToStr(Assigned(X.Owner)));
  F.InsertComponent(X);
  ShowMessage(X.Owner.ClassName);
  try
    X.InsertComponent(F);
  except
    ShowMessage(LastExceptionMessage);
  end;
  P.DestroyComponents;
  ShowMessage(P.ComponentCount);
  B.Free;
  P.Free;
  X.Free;
  ShowMessage(F.ComponentCount = N - 1);
  F.Free;
end.
