-- Runs one program and writes its CPU time to standard error as "time: <ms>".
local file = arg[1]
local chunk = assert(loadfile(file))
arg[0] = file
local start = os.clock()
chunk()
io.stderr:write(string.format("time: %.3f\n", (os.clock() - start) * 1000))
