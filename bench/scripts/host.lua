-- The host object of the call and property programs: a method and a property through accessors,
-- as a host class registered with the engine would offer them.
local value = 0
Counter = setmetatable({}, {
  __index = function(t, k)
    if k == 'Value' then return value end
    if k == 'Bump' then return function(self, n) value = value + n end end
  end,
  __newindex = function(t, k, v)
    if k == 'Value' then value = v end
  end,
})
