begin
  ShowMessage('no program header');
end;
