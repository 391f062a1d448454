dofile((arg[0]:match('(.*/)') or '') .. 'host.lua')
for i = 1, 1000000 do Counter.Value = Counter.Value + 1 end
print(Counter.Value)
