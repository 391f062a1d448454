// What a factory makes at the script's request is the script's: the network and MQTT factories'
// results are freed by the script as a button or a REST client is, the form lets go of them (it
// neither finds nor frees them again), and the form and the project's close free the rest once.
var F, Count;

procedure Check(What: string; Obj; Name: string);
begin
  Count := F.ComponentCount;
  try
    Obj.Free;
    ShowMessage(What + ' freed, ' + VarToStr(Assigned(F.FindComponent(Name))) + ', '
      + VarToStr(F.ComponentCount < Count) + ', ' + VarToStr(Assigned(Obj)));
  except
    ShowMessage(What + ': ' + LastExceptionMessage);
  end;
end;

begin
  F := TForm.Create(nil);
  Check('AddNewButton', F.AddNewButton(F, 'B1', 'Hi'), 'B1');
  Check('AddNewHttp', F.AddNewHttp(F, 'H1'), 'H1');
  Check('AddNewMqttClient', F.AddNewMqttClient(F, 'M1'), 'M1');
  Check('NewMQTT', F.NewMQTT('project', 'client1'), 'MQTT_client1');
  Check('NewRemoteService', F.NewRemoteService('Svc1'), 'Svc1');
  Check('NewOpenAIEngine', F.NewOpenAIEngine('AI1'), 'AI1');
  Check('NewMarvexServices', F.NewMarvexServices('Mx1'), 'Mx1');
  ShowMessage(F.NewRest('R1').ClassName);

  // Left to the form: its Free frees them once.
  F.AddNewHttp(F, 'H2');
  F.AddNewMqttClient(F, 'M2');
  F.NewMQTT('project', 'client2');
  F.NewRemoteService('Svc2');
  F.NewOpenAIEngine('AI2');
  F.NewMarvexServices('Mx2');
  ShowMessage(F.ComponentCount >= 6);
  F.Free;
  // And to the project's close.
  F := TForm.Create(nil);
  F.AddNewHttp(F, 'H3');
  F.AddNewMqttClient(F, 'M3');
  F.NewMQTT('project', 'client3');
  F.NewOpenAIEngine('AI3');
  ShowMessage('done');
end.
