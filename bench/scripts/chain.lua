local s = ''
for k = 1, 10000 do s = s .. '{"id":' .. k .. ',"name":"item' .. k .. '"},' end
print(#s)
