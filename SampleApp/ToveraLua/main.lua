-- The sample app: two scenes, each with its components and Lua modules.
-- The host runs it: orvantix-host --resources SampleApp --frames 600
-- Against a platform (the host's --platform sets HostOnline) the scenes walk
-- the main road of Road.lua instead.

local core = Tovera.GetCore()
local modules = Tovera.GetModuleMgr()

-- Scene ids and what each scene needs: component ids (components this
-- build does not have are skipped by the framework) and module ids.
-- A new scene goes here, with a module in Modules below.
local SCENE_LOBBY = 1
local SCENE_TABLE = 2
local Scenes = {
    [SCENE_LOBBY] = { name = "lobby", comps = { 11, 12 }, modules = { 1, 2 } },
    [SCENE_TABLE] = { name = "table", comps = { 12, 13, 200 }, modules = { 2, 3 } },
}
local Road = nil
if HostOnline then
    Road = require "ToveraLua.Road"
    -- The road prints its own account; the scenes' notices would bury it.
    SampleLog = function() end
    -- Scene 2 is the session's own (going there logs out): the road's table is 3.
    SCENE_TABLE = 3
    Scenes = {
        [SCENE_LOBBY] = { name = "lobby", comps = { 12 }, modules = { 1, 2 } },
        [SCENE_TABLE] = { name = "table", comps = { 12, 13, 14, 200 }, modules = { 2, 3 } },
    }
end

-- Lua modules by id: what each one does when it starts, enters and stops.
local Modules = {
    [1] = { name = "lobby screen" },
    [2] = { name = "chat bar" },
    [3] = { name = "mahjong table" },
}

local function ModuleName(id)
    return Modules[id] and Modules[id].name or ("module " .. tostring(id))
end

-- The module callback table: the framework calls these as methods.
local Callbacks = { entered = {} }

function Callbacks:IsReadyToStop(id)
    return { true }
end

function Callbacks:StopModule(id)
    self.entered[id] = nil
    SampleLog("stop %s", ModuleName(id))
end

function Callbacks:StartModule(id, bundle)
    SampleLog("start %s (bundle %s)", ModuleName(id), json.encode(bundle or {}))
end

function Callbacks:EnterModule(id, bundle)
    self.entered[id] = true
    SampleLog("enter %s in scene %d", ModuleName(id), core:GetCurrentSceneId())
    self:CheckSceneDone()
end

function Callbacks:NotifyOnChangeSceneStart(id, from, to)
    SampleLog("%s hears: scene %d -> %d begins", ModuleName(id), from, to)
end

function Callbacks:NotifyOnChangeSceneComplete(id, scene)
    SampleLog("%s hears: scene %d is complete", ModuleName(id), scene)
end

function Callbacks:NotifyOnBaseConnected() SampleLog("session up") end
function Callbacks:NotifyOnBaseDisConnected(reason)
    SampleLog("session down (%d)", reason)
    if Road then Road.OnSessionDown(reason) end
end
function Callbacks:NotifyOnBackClick() SampleLog("back key") end
function Callbacks:NotifyOnAppEnterBackground() SampleLog("to the background") end
function Callbacks:NotifyOnAppEnterForeground()
    SampleLog("back to the foreground")
    if Road then Road.OnForeground() end
end
function Callbacks:NotifyOnAppScreenSizeChanged(w, h) SampleLog("screen %dx%d", w, h) end

-- When every module of the current scene has entered, go on: the lobby
-- leads to the table, the table ends the run.
function Callbacks:CheckSceneDone()
    local scene = Scenes[core:GetCurrentSceneId()]
    for _, id in ipairs(scene.modules) do
        if not self.entered[id] then return end
    end
    local compMgr = Tovera.GetCompMgr()
    for _, comp in ipairs(scene.comps) do
        SampleLog("scene %s: component %d %s", scene.name, comp,
            compMgr:IsContain(comp) and "running" or "not in this build")
    end
    SampleLog("scene %s is up", scene.name)
    if Road then
        if core:GetCurrentSceneId() == SCENE_LOBBY then
            Road.Begin({ table = SCENE_TABLE })
        else
            Road.Table()
        end
    elseif core:GetCurrentSceneId() == SCENE_LOBBY then
        core:ChangeScene(SCENE_TABLE, { from = scene.name })
    else
        -- The table scene: the robot (component 200) plays a few hands.
        require("ToveraLua.RobotTable").PlayMatch(3)
        SampleLog("done")
        if HostQuit then HostQuit() end
    end
end

modules:RegisterCallback(Callbacks)
for id, scene in pairs(Scenes) do
    core:AddSceneModules(id, scene.comps, scene.modules)
end
SampleLog("main.lua: asking for the %s scene", Scenes[SCENE_LOBBY].name)
core:ChangeScene(SCENE_LOBBY, { first = true })
