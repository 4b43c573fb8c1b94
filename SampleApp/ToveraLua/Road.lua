-- The main road against a platform (the host's --platform): the start-up
-- list, the remote settings, the first scene's patch, a guest login through
-- the login server to the base server, the lobby's themes, a game room where
-- the robot plays seat 0 of a hand against the game server, the store's
-- products, the background and back, and the end. Each step prints one
-- account line; a failed step ends the run with HostFail.
--
--   require("ToveraLua.Road").Begin(Scenes)   -- from main.lua

local RobotTable = require "ToveraLua.RobotTable"

local Road = {}

local START_UP = { 1, 3, 6, 4, 7, 2, 8, 9, 5, 10, 17, 18, 12 }
local PATCH_SCENE = 1 -- the first scene's data
local GAME_THEME = "Mahjong"
-- Game commands of the room (see the game server): ours, then its.
local START, DEAL, DISCARD, TURN, WIN, END, REFUSED = 1, 2, 3, 4, 5, 6, 7
local BACKGROUND_AT_TURN = 3

local core = Tovera.GetCore()
local compMgr = Tovera.GetCompMgr()
local state = { scenes = nil, turns = 0, logins = 0, lobbyShown = false, ended = false }

local function Say(fmt, ...)
    print(string.format("[road] " .. fmt, ...))
end

local function Step(name)
    HostStep(name)
end

local function Fail(fmt, ...)
    local text = string.format(fmt, ...)
    Say("FAILED (%s)", text)
    HostFail(text)
end

-- Runs a callback's body; a Lua error in it fails the road instead of
-- disappearing into a trace.
local function Guard(fn)
    return function(...)
        local ok, err = pcall(fn, ...)
        if not ok then Fail("script error: %s", tostring(err)) end
    end
end

function Road.StartUp()
    Step("start-up")
    -- main.lua runs only once every queued component has started.
    local missing = {}
    for _, id in ipairs(START_UP) do
        if not compMgr:IsContain(id) then missing[#missing + 1] = tostring(id) end
    end
    if #missing > 0 then return Fail("components %s are not running", table.concat(missing, " ")) end
    Say("start-up: components %s queued and started", table.concat(START_UP, " "))

    Step("remote settings")
    local env = Tovera.GetEnvironment()
    local setting = env:GetSetting()
    if setting:GetTagData("gameId") == "" or setting:GetTagData("loginPort") == "" then
        return Fail("the remote settings did not load")
    end
    Say("settings: environment %s from %s, game %s, login server %s:%s", env:GetEnvironmentTag(),
        env:GetCDNDomain(), setting:GetTagData("gameId"), setting:GetTagData("loginIP"),
        setting:GetTagData("loginPort"))
    Road.Patch()
end

function Road.Patch()
    Step("first scene patch")
    local patches = Tovera.GetPatchMgr()
    local files = Tovera.GetFileMgr()
    local callbacks = {}
    local function Installed()
        if not files:IsFileExist("lobby/welcome.txt", 1) then
            return Fail("the patch's files are not in the writable folder")
        end
        Road.Login()
    end
    callbacks.OnGameVersionResoult = Guard(function(self, scene, ok, upToDate)
        if not ok then return Fail("the patch manifest could not be checked") end
        if upToDate then
            Say("patch: scene %d is already installed, nothing downloaded", scene)
            return Installed()
        end
        Step("patch download")
        state.downloadStart = Tovera.GetTickClock()
        if not patches:DownloadSceneData(scene, callbacks) then Fail("the patch download did not start") end
    end)
    -- The patch manager reports only to a table that takes its progress.
    callbacks.OnProgress = function(self, scene, percent) end
    callbacks.OnResult = Guard(function(self, scene, ok, upToDate)
        if not ok then return Fail("the patch download failed") end
        Say("patch: scene %d downloaded in %d ms, MD5 checked and unpacked", scene,
            Tovera.GetTickClock() - state.downloadStart)
        Installed()
    end)
    patches:AddSceneRequireData(PATCH_SCENE, "lobby", "lobby/", true)
    if not patches:CheckSceneVersionData(PATCH_SCENE, callbacks, 0) then Fail("the patch check did not start") end
end

function Road.Login()
    Step("guest login")
    local files = Tovera.GetFileMgr()
    state.identityKept = files:IsFileExist("DeviceUniqueID.json", 1)
    local net = Tovera.GetNetComp()
    local callbacks = {
        OnConnected = Guard(function(self)
            state.logins = state.logins + 1
            state.sessionDown = false
            Say("login: guest identity %s; %s logged in through the login server to the base server (account %d)",
                state.identityKept and "kept" or "registered", net:GetAccount(), net:GetAccountId())
            if not state.lobbyShown then
                Road.Lobby()
            elseif state.tableStarted and not state.joined then
                Road.JoinRoom()
            end
        end),
        OnConnectFailed = Guard(function(self, text) Fail("the login failed: %s", tostring(text)) end),
        OnAccessDenied = Guard(function(self, reason) Fail("the login was refused (%s)", tostring(reason)) end),
    }
    -- The social roads are not walked here.
    for _, name in ipairs({ "OnFacebookLoginError", "OnLineLoginError", "OnYahooLoginStart", "OnWeChatLoginError",
                            "OnAppleLoginError" }) do
        callbacks[name] = Guard(function() Fail("the session called %s on a guest login", name) end)
    end
    net:RegisterCallback(callbacks)
    net:StartGuestLogin(false)
end

-- The session went down: a guest logs in again with its kept identity.
function Road.OnSessionDown(reason)
    if state.ended then return end
    Say("session: down (reason %d), logging in again", reason)
    Step("reconnect")
    state.identityKept = true
    state.joined = false
    state.sessionDown = true
    -- The session takes the next frame to be idle again.
    HostAfter(1.0, Guard(function() Tovera.GetNetComp():StartGuestLogin(false) end))
end

function Road.Lobby()
    Step("lobby themes")
    Tovera.GetNetComp():FindThemes(Guard(function(themes)
        if state.lobbyShown then return end
        local names = {}
        for i, theme in ipairs(themes) do names[i] = theme.themeName end
        if #names == 0 then return Fail("the lobby lists no themes") end
        state.lobbyShown = true
        Say("lobby: themes %s", table.concat(names, ", "))
        core:ChangeScene(state.scenes.table, { theme = GAME_THEME })
    end))
end

local function Send(type, content)
    Tovera.GetGameComp():SendCommand({ m_type = type, m_content = json.encode(content) })
end

-- Seat 0 has drawn: the robot wins on it or chooses a discard.
local function OnDraw(robot, tile)
    robot:SetUserTakeCard(0, tile)
    local hand = RobotTable.RobotHand(robot)
    local win = RobotTable.IsWin(RobotTable.With(hand, tile)) and 1 or 0
    robot:SetPlayerCanDoWithTakeAndChangeStep(0, { play = tile, iPlayerNextStep = 0, ucCanWho = win,
        ucCanGun = 0, ucCanListen = 0, ucIfListenGun = 0 })
    local act = { iPlayerAction = 0, play = 13 }
    robot:CountPlayerDesert1MJ(act)
    if act.iPlayerAction == 1 then
        Say("table: robot draws %s and declares a win", RobotTable.TileName(tile))
        return Send(WIN, { on = "draw" })
    end
    local given = robot:GetPlayerHandCard(act.play)
    robot:SetPlayerDesert1MJ(act.play)
    Send(DISCARD, { tile = given })
    return given
end

function Road.Table()
    if state.tableStarted then return end
    state.tableStarted = true
    Guard(Road.TableSteps)()
end

function Road.TableSteps()
    Step("game room")
    local game = Tovera.GetGameComp()
    local robot = PB.GetRobotAI()
    if not game or not robot then return Fail("the game room or the robot is not running") end
    local moves = {}
    game:RegisterCallback({
        OnJoined = Guard(function(self, result)
            if result ~= 0 then return Fail("joining %s failed (%d)", GAME_THEME, result) end
            if state.joined then return end
            state.joined = true
            Say("room: joined %s", GAME_THEME)
            Step("game hand")
            Send(START, {})
        end),
        OnJoinFailed = Guard(function(self, result)
            -- Without a session the room waits for the next login.
            if state.sessionDown then return Say("room: no session to join with, waiting for the login") end
            Fail("joining %s failed (%d)", GAME_THEME, result)
        end),
        OnLeft = Guard(function(self, result)
            Say("room: left %s", GAME_THEME)
            Road.Store()
        end),
        OnCommand = Guard(function(self, type, text)
            local c = json.decode(text)
            if type == DEAL then
                local deal = {}
                for i = 1, 13 do deal[i] = c.hand[i] end
                deal[14] = RobotTable.EMPTY
                local hidden = {}
                for i = 1, 14 do hidden[i] = RobotTable.EMPTY end
                robot:InitVariable()
                robot:SetComputerDesertPlayerCanDo(true)
                robot:SetUserHandCard(0, deal)
                robot:SetUserHandCard(1, hidden)
                Say("table: dealt %s, the robot plays seat 0", RobotTable.HandText(RobotTable.RobotHand(robot)))
                local given = OnDraw(robot, c.draw)
                if given then moves[#moves + 1] = RobotTable.TileName(given) end
            elseif type == TURN then
                state.turns = state.turns + 1
                if state.turns == BACKGROUND_AT_TURN then
                    Step("background mid-hand")
                    Say("app: to the background in the middle of the hand")
                    HostBackground(0.5)
                end
                -- Seat 1 gave up the tile it drew; the robot may win on it.
                robot:SetUserTakeCard(1, c.discard)
                robot:CountComputerDesertMJ(c.discard)
                local hand = RobotTable.RobotHand(robot)
                robot:SetPlayerCanDoWithDesertAndChangeStep(1, { play = c.discard, iPlayerNextStep = 0,
                    ucCanWho = RobotTable.IsWin(RobotTable.With(hand, c.discard)) and 1 or 0,
                    ucCanChea = 0, ucCanPon = 0, ucCanGun = 0 })
                local act = { iPlayerAction = 0 }
                robot:CountPlayerTakeMJ(act)
                if act.iPlayerAction == 1 then
                    Say("table: robot wins on seat 1's %s", RobotTable.TileName(c.discard))
                    return Send(WIN, { on = "discard" })
                end
                local given = OnDraw(robot, c.draw)
                if given then moves[#moves + 1] = RobotTable.TileName(given) end
            elseif type == END then
                Say("table: the robot discarded %s", table.concat(moves, " "))
                Say("table: hand over after %d turns: %s", state.turns, c.result)
                Step("leave room")
                Tovera.GetGameComp():Leave()
            elseif type == REFUSED then
                Fail("the game server refused a move: %s", tostring(c.error))
            end
        end),
    })
    Road.JoinRoom()
end

function Road.JoinRoom()
    Tovera.GetGameComp():Join(GAME_THEME, { m_contry = 1, m_phase = 2, m_number = 3 })
end

function Road.Store()
    Step("store")
    local store = Tovera.GetDepositComp()
    if not store then return Fail("the store is not running") end
    store:SetCallback({
        OnProductList = Guard(function(self, ok, list)
            if not ok or #list == 0 then return Fail("the store listed no products") end
            local names = {}
            for i, p in ipairs(list) do
                names[i] = string.format("%s %s %s for %d", p.productName, p.currencyId, tostring(p.amount), p.point)
            end
            Say("store: %s", table.concat(names, "; "))
            Road.End()
        end),
        OnPurchaseResult = function() end,
    })
    store:RequestProductList(true)
end

function Road.End()
    Step("shutdown")
    state.ended = true
    Say("end: the session ends with the app (%d login%s)", state.logins, state.logins == 1 and "" or "s")
    HostQuit()
end

function Road.Begin(scenes)
    if state.scenes then return end
    state.scenes = scenes
    Guard(Road.StartUp)()
end

function Road.OnForeground()
    Say("app: back to the foreground")
end

return Road
