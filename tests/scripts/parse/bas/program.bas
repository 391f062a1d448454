#CLASS Customer
imports System
dim a, b
dim s = "hello"
public counter = 0, total = 1
const Max = 10

' routines
sub Greet(byval name as string, byref count)
  count = count + 1
  ShowMessage("Hi " & name)
end sub

public function Twice(n as integer) as integer
  dim k = 2
  return n * k
end function

private sub Hidden
end sub

sub Later(x) forward

function GetTick lib "kernel32.dll" alias "GetTickCount" stdcall as integer

sub Sleep lib "kernel32.dll" (byval ms)

a = Twice(3)
if a > 5 then
  s = "big"
elseif a > 2 then
  s = "mid"
else
  s = "small"
end if
if a = 1 then s = "one" else s = "other"
if a = 2 then s = "two" : b = 1 end if
for i = 1 to 10 step 2
  b = b + i
next
do while a > 0
  a = a - 1
  if a = 3 then exit do
loop
do until a >= 3
  a = a + 1
loop
do
  a = a - 1
loop while a > 0
do
  a = a + 1 : b = b + 1
loop until a = 3
while a < 10
  a = a + 1
end while
select case a
  case 1, 2
    s = "low"
  case 3
    s = "three"
  case else
    s = "other"
end select
try
  a = 1 / b
catch
  a = 0
end try
try
  a = 1
finally
  a = 2
end
with Memo1
  Lines.Add("x")
end with
with new TStringList()
  Add("y")
end with
set obj = new TStringList()
obj.Add("it""s")
REM a remark
# also a remark
h = 0xFF + 0x1a
r = -2.5e3 * (1 + 2)
v = [1, 2, 3]
s = "a" & "b" ' trailing remark
n = not a = b and c or d xor e
m = a mod 2 div 1 shl 1 shr 1
x = 1 #comment after a blank
exit sub
