-- The host object of the call and property programs: a method and a property through accessors,
-- as a host class registered with the engine would offer them. The method lives in the class's
-- method table, made once, as a Lua programmer writes a class; only the property goes through
-- the accessor functions.
local value = 0
local methods = {}
function methods:Bump(n) value = value + n end
Counter = setmetatable({}, {
  __index = function(t, k)
    if k == 'Value' then return value end
    return methods[k]
  end,
  __newindex = function(t, k, v)
    if k == 'Value' then value = v end
  end,
})
