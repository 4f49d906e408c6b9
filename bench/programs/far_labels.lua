-- far labels: 1,000,000 jumps back to a label in Lua 5.4 (labels cost nothing there)
local i, j = 0, 0
::top::
i = i + 1
if i < 10000 then goto top end
i = 0
j = j + 1
if j < 100 then goto top end
print("j=" .. j)
