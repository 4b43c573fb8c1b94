-- Runs before main.lua: shared helpers of the sample app.
json = require "cjson"

function SampleLog(fmt, ...)
    print(string.format("[sample] " .. fmt, ...))
end

SampleLog("PreLoad.lua: root version 0x%x", Tovera.Baal.GetInstance():GetOrvantixVersion())
