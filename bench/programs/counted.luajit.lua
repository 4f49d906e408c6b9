-- counted: the same loops for LuaJIT, which has no // operator (a stays non-negative, so
-- flooring the division gives the same integers and the same checksum)
local a = 0
for j = 1, 100 do
  for i = 1, 30000 do
    a = a - math.floor(a / 2048) * 2048 + i + j
  end
end
print("a=" .. a)
