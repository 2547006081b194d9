// The six kernels the VBScript engine is measured on against Wine's engine (through its
// cscript) and Lua 5.4, each written in VBScript and in Lua. Every kernel times itself (Timer in
// VBScript, os.clock in Lua) and returns its milliseconds, so start-up never counts.
#pragma once

namespace zindo::bench {

// One benchmark kernel as the same algorithm in two languages. Each version checks its own result
// and turns negative when the check fails, which the benchmark treats as a failed run. The
// VBScript text is loaded as is by our engine, and gets a printing line appended for Wine; the Lua
// text gets a print(kernel()) line appended.
struct ScriptKernel {
    // Used in the BENCH names, as in vbs.loop.ms, and in the script file names such as loop.vbs.
    const char* name;
    const char* vbs;  // defines Function Kernel(), which returns its own time in ms
    const char* lua;  // defines local function kernel(), which returns its own time in ms
};

// Expected results, traced: loop sums i mod 7; 2,000,000 is 285,714 full cycles of 21 plus 1 + 2,
// giving 5,999,997. calls adds (i mod 3) * 2; 166,666 cycles of 6 plus (1 + 2) * 2 give 1,000,002.
// dict sums 1 to 100,000 = 5,000,050,000. class adds 1 then 2 per pass: 600,000. select maps i mod
// 5 to lamp, kicker, spinner, other, door (the Lua version adds 1 for its one-based table), 15 per
// cycle: 1,500,000.
inline constexpr ScriptKernel kScriptKernels[] = {
    {"loop", R"(
Function Kernel()
  Dim i, n, t
  t = Timer
  n = 0
  For i = 1 To 2000000
    n = n + (i Mod 7)
  Next
  Kernel = (Timer - t) * 1000
  If n <> 5999997 Then Kernel = -1
End Function)",
     R"(
local function kernel()
  local t = os.clock()
  local n = 0
  for i = 1, 2000000 do n = n + (i % 7) end
  if n ~= 5999997 then return -1 end
  return (os.clock() - t) * 1000
end)"},
    {"calls", R"(
Function Add3(a, b, c)
  Add3 = a + b * c
End Function
Function Kernel()
  Dim i, n, t
  t = Timer
  n = 0
  For i = 1 To 500000
    n = Add3(n, i Mod 3, 2)
  Next
  Kernel = (Timer - t) * 1000
  If n <> 1000002 Then Kernel = -1
End Function)",
     R"(
local function add3(a, b, c) return a + b * c end
local function kernel()
  local t = os.clock()
  local n = 0
  for i = 1, 500000 do n = add3(n, i % 3, 2) end
  if n ~= 1000002 then return -1 end
  return (os.clock() - t) * 1000
end)"},
    {"concat", R"(
Function Kernel()
  Dim i, s, t
  t = Timer
  s = ""
  For i = 1 To 100000
    s = s & "x"
  Next
  Kernel = (Timer - t) * 1000
  If Len(s) <> 100000 Then Kernel = -1
End Function)",
     R"(
local function kernel()
  local t = os.clock()
  local s = ""
  for i = 1, 100000 do s = s .. "x" end
  if #s ~= 100000 then return -1 end
  return (os.clock() - t) * 1000
end)"},
    {"dict", R"(
Function Kernel()
  Dim d, i, n, t
  t = Timer
  Set d = CreateObject("Scripting.Dictionary")
  For i = 1 To 100000
    d.Add "k" & i, i
  Next
  n = 0
  For i = 1 To 100000
    n = n + d("k" & i)
  Next
  Kernel = (Timer - t) * 1000
  If n <> 5000050000 Then Kernel = -1
End Function)",
     R"(
local function kernel()
  local t = os.clock()
  local d = {}
  for i = 1, 100000 do d["k" .. i] = i end
  local n = 0
  for i = 1, 100000 do n = n + d["k" .. i] end
  if n ~= 5000050000 then return -1 end
  return (os.clock() - t) * 1000
end)"},
    {"class", R"(
Class Counter
  Private count_
  Public Property Get Value
    Value = count_
  End Property
  Public Property Let Value(v)
    count_ = v
  End Property
  Public Sub Bump(by)
    count_ = count_ + by
  End Sub
End Class
Function Kernel()
  Dim o, i, t
  t = Timer
  Set o = New Counter
  o.Value = 0
  For i = 1 To 200000
    o.Value = o.Value + 1
    o.Bump 2
  Next
  Kernel = (Timer - t) * 1000
  If o.Value <> 600000 Then Kernel = -1
End Function)",
     R"(
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({count = 0}, Counter) end
function Counter:get() return self.count end
function Counter:set(v) self.count = v end
function Counter:bump(by) self.count = self.count + by end
local function kernel()
  local t = os.clock()
  local o = Counter.new()
  o:set(0)
  for i = 1, 200000 do
    o:set(o:get() + 1)
    o:bump(2)
  end
  if o:get() ~= 600000 then return -1 end
  return (os.clock() - t) * 1000
end)"},
    {"select", R"(
Function Kernel()
  Dim kinds, i, n, t, k
  t = Timer
  kinds = Array("door", "lamp", "kicker", "spinner", "other")
  n = 0
  For i = 1 To 500000
    k = kinds(i Mod 5)
    Select Case k
      Case "door": n = n + 1
      Case "lamp", "flasher": n = n + 2
      Case "kicker": n = n + 3
      Case "spinner": n = n + 4
      Case Else: n = n + 5
    End Select
  Next
  Kernel = (Timer - t) * 1000
  If n <> 1500000 Then Kernel = -1
End Function)",
     R"(
local function kernel()
  local t = os.clock()
  local kinds = {"door", "lamp", "kicker", "spinner", "other"}
  local n = 0
  for i = 1, 500000 do
    local k = kinds[i % 5 + 1]
    if k == "door" then n = n + 1
    elseif k == "lamp" or k == "flasher" then n = n + 2
    elseif k == "kicker" then n = n + 3
    elseif k == "spinner" then n = n + 4
    else n = n + 5 end
  end
  if n ~= 1500000 then return -1 end
  return (os.clock() - t) * 1000
end)"},
};

}  // namespace zindo::bench
