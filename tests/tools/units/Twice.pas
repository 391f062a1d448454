function Double(n);
begin
  Result := n * 2;
end;

begin
end.
