local function walk(n, s)
  local k
  if n == -1 then print(s) end
  if n < 2 then return n end
  k = n - 1
  return walk(k, s) + walk(k - 1, s)
end
print(walk(27, "abc"))
