var begin;
begin
end.
