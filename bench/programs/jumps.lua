-- jumps: the same conditional jumps in Lua 5.4
local i, j = 0, 0
::top::
i = i + 1
if i < 30000 then goto top end
i = 0
j = j + 1
if j < 100 then goto top end
print("j=" .. j)
