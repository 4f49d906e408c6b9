-- calls: 1,000,000 calls and returns in Lua 5.4
local function sub() end
local j
for jj = 1, 100 do
  j = jj
  for i = 1, 10000 do
    sub()
  end
end
print("j=" .. j + 1)
