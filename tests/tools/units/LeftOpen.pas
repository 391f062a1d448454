// Leaves its file open and writes more than a pipe's buffer to standard output: the runner's
// end must still flush both.
var
  F: File;
  i;
begin
  AssignFile(F, 'left-open.txt');
  Rewrite(F);
  for i := 1 to 300 do
    WriteLn(F, 'line ' + IntToStr(i));
  for i := 1 to 3000 do
    ShowMessage(i);
end.
