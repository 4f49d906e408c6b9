-- counted: the same loops in Lua 5.4 (a stays within 16 bits, so no wrap-around is needed)
local a = 0
for j = 1, 100 do
  for i = 1, 30000 do
    a = a - a // 2048 * 2048 + i + j
  end
end
print("a=" .. a)
