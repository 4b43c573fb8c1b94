-- A two-seat table for the robot: this script plays the game and seat 1,
-- the robot (component 200, PB.GetRobotAI()) decides for seat 0. Each hand
-- is played to its end; the moves, the result and the robot's decision
-- times are printed.
--
--   local RobotTable = require "ToveraLua.RobotTable"
--   RobotTable.PlayMatch(4)

local RobotTable = {}

local EMPTY = 255
local HONOUR_NAMES = { [0x30] = "E", [0x31] = "S", [0x32] = "W", [0x33] = "N",
                       [0x34] = "Wh", [0x35] = "Gr", [0x36] = "Rd" }
local SUIT_LETTERS = { [0] = "m", [1] = "p", [2] = "s" }

local function TileName(t)
    if t == EMPTY then return "--" end
    if t >= 0x30 then return HONOUR_NAMES[t] or "?" end
    return tostring(t % 16 + 1) .. SUIT_LETTERS[math.floor(t / 16)]
end

local function Kind(t) return math.floor(t / 16) * 9 + t % 16 end
local function Code(k) return math.floor(k / 9) * 16 + k % 9 end

local function NewWall()
    local wall = {}
    for k = 0, 33 do
        for _ = 1, 4 do wall[#wall + 1] = Code(k) end
    end
    for i = #wall, 2, -1 do
        local j = math.random(i)
        wall[i], wall[j] = wall[j], wall[i]
    end
    return wall
end

-- Kind counts of a list of tiles (255 skipped).
local function Counts(tiles)
    local c = {}
    for k = 0, 33 do c[k] = 0 end
    for _, t in ipairs(tiles) do
        if t ~= EMPTY then c[Kind(t)] = c[Kind(t)] + 1 end
    end
    return c
end

local function Groups(c)
    local k = 0
    while k <= 33 and c[k] == 0 do k = k + 1 end
    if k > 33 then return true end
    if c[k] >= 3 then
        c[k] = c[k] - 3
        local ok = Groups(c)
        c[k] = c[k] + 3
        if ok then return true end
    end
    if k <= 26 and k % 9 <= 6 and c[k + 1] > 0 and c[k + 2] > 0 then
        c[k], c[k + 1], c[k + 2] = c[k] - 1, c[k + 1] - 1, c[k + 2] - 1
        local ok = Groups(c)
        c[k], c[k + 1], c[k + 2] = c[k] + 1, c[k + 1] + 1, c[k + 2] + 1
        if ok then return true end
    end
    return false
end

-- The game's own win test: a pair and groups, or seven pairs.
local function IsWin(tiles)
    local c = Counts(tiles)
    local pairs7 = 0
    for k = 0, 33 do
        if c[k] == 2 then pairs7 = pairs7 + 1 end
    end
    if pairs7 == 7 then return true end
    for k = 0, 33 do
        if c[k] >= 2 then
            c[k] = c[k] - 2
            local ok = Groups(c)
            c[k] = c[k] + 2
            if ok then return true end
        end
    end
    return false
end

local function With(tiles, t)
    local copy = {}
    for i, v in ipairs(tiles) do copy[i] = v end
    copy[#copy + 1] = t
    return copy
end

local function RobotHand(robot)
    local card = robot:GetUserCard(0)
    local tiles = {}
    for i = 1, 13 do
        if card.m_aucHandCard[i] ~= EMPTY then tiles[#tiles + 1] = card.m_aucHandCard[i] end
    end
    return tiles, card
end

local function HandText(tiles)
    local names = {}
    for i, t in ipairs(tiles) do names[i] = TileName(t) end
    return table.concat(names, " ")
end

-- Seat 0's melds as text: a run by its lowest tile, pon, kan.
local function MeldText(robot)
    local card = robot:GetUserCard(0)
    local melds = {}
    for i = 1, card.m_ucOpenCardPoint do
        local code = card.m_aucOpenCard[i]
        local tile = code % 64
        local kind = code >= 0x80 and "kan " or (code >= 0x40 and "pon " or "chi ")
        melds[#melds + 1] = kind .. TileName(tile)
    end
    return #melds > 0 and (" + " .. table.concat(melds, ", ")) or ""
end

-- Seat 1 gives up the tile with the fewest neighbours (honours first).
local function OpponentDiscard(hand)
    local c = Counts(hand)
    local best, bestScore = 1, math.huge
    for i, t in ipairs(hand) do
        local k = Kind(t)
        local score = c[k] * 4
        if k <= 26 then
            for d = -2, 2 do
                local n = k + d
                if d ~= 0 and n >= 0 and math.floor(n / 9) == math.floor(k / 9) then
                    score = score + c[n] * (math.abs(d) == 1 and 2 or 1)
                end
            end
            score = score + 1
        end
        if score < bestScore then best, bestScore = i, score end
    end
    return table.remove(hand, best)
end

-- Decision times of the robot, per decision name.
local Timer = { stats = {} }

function Timer.Call(name, fn)
    local start = os.clock()
    fn()
    local us = (os.clock() - start) * 1e6
    local s = Timer.stats[name]
    if not s then
        s = { count = 0, total = 0, max = 0 }
        Timer.stats[name] = s
    end
    s.count, s.total = s.count + 1, s.total + us
    if us > s.max then s.max = us end
    return us
end

local function CanChi(hand, t)
    if t >= 0x30 then return false end
    local c = Counts(hand)
    local k = Kind(t)
    local r = k % 9
    local function held(d) return r + d >= 0 and r + d <= 8 and c[k + d] > 0 end
    return (held(1) and held(2)) or (held(-1) and held(1)) or (held(-1) and held(-2))
end

local function Copies(hand, t)
    local n = 0
    for _, v in ipairs(hand) do
        if v == t then n = n + 1 end
    end
    return n
end

-- One hand; answers its result text.
local function PlayHand(robot, number, log)
    local wall = NewWall()
    local opponent = {}
    local deal = {}
    for i = 1, 13 do
        deal[i] = table.remove(wall)
        opponent[i] = table.remove(wall)
    end
    deal[14] = EMPTY
    local hidden = {}
    for i = 1, 14 do hidden[i] = EMPTY end
    robot:InitVariable()
    robot:SetComputerDesertPlayerCanDo(true)
    robot:SetUserHandCard(0, deal)
    robot:SetUserHandCard(1, hidden) -- seat 1's tiles stay hidden from the robot
    log("hand %d: robot holds %s", number, HandText(RobotHand(robot)))

    local seat = 0
    while true do
        if #wall == 0 then return "drawn: the wall is empty" end
        local drawn = table.remove(wall)
        if seat == 0 then
            robot:SetUserTakeCard(0, drawn)
            local hand = RobotHand(robot)
            local win = IsWin(With(hand, drawn)) and 1 or 0
            robot:SetPlayerCanDoWithTakeAndChangeStep(0, { play = drawn, iPlayerNextStep = 0, ucCanWho = win,
                ucCanGun = 0, ucCanListen = 0, ucIfListenGun = 0 })
            local act = { iPlayerAction = 0, play = 13 }
            local us = Timer.Call("CountPlayerDesert1MJ", function() robot:CountPlayerDesert1MJ(act) end)
            if act.iPlayerAction == 1 then
                log("  robot draws %s and wins on its own draw (%.0f us)", TileName(drawn), us)
                return "robot wins on its own draw: " .. HandText(With(hand, drawn)) .. MeldText(robot)
            end
            local given = robot:GetPlayerHandCard(act.play)
            robot:SetPlayerDesert1MJ(act.play)
            log("  robot draws %s, discards %s (%.0f us)", TileName(drawn), TileName(given), us)
            if IsWin(With(opponent, given)) then
                return "seat 1 wins on the robot's discard " .. TileName(given)
            end
            seat = 1
        else
            robot:SetUserTakeCard(1, drawn)
            opponent[#opponent + 1] = drawn
            if IsWin(opponent) then return "seat 1 wins on its own draw" end
            local given = OpponentDiscard(opponent)
            robot:CountComputerDesertMJ(given)
            local hand = RobotHand(robot)
            local grant = {
                play = given, iPlayerNextStep = 0,
                ucCanWho = IsWin(With(hand, given)) and 1 or 0,
                ucCanChea = CanChi(hand, given) and 1 or 0,
                ucCanPon = Copies(hand, given) >= 2 and 1 or 0,
                ucCanGun = 0,
            }
            robot:SetPlayerCanDoWithDesertAndChangeStep(1, grant)
            local act = { iPlayerAction = 0 }
            local us = Timer.Call("CountPlayerTakeMJ", function() robot:CountPlayerTakeMJ(act) end)
            if act.iPlayerAction == 1 then
                log("  seat 1 discards %s: robot wins on it (%.0f us)", TileName(given), us)
                return "robot wins on seat 1's discard: " .. HandText(With(hand, given)) .. MeldText(robot)
            elseif act.iPlayerAction == 2 or act.iPlayerAction == 3 then
                local claim = "pon"
                if act.iPlayerAction == 2 then
                    claim = "chi"
                    local select = { CheaPlace = 0 }
                    Timer.Call("CountPlayerChea", function() robot:CountPlayerChea(select) end)
                    robot:SetPlayerAction(0, select.CheaPlace)
                else
                    robot:SetPlayerAction(1, 0)
                end
                local d2 = { play = 0 }
                local us2 = Timer.Call("CountPlayerDesert2MJ", function() robot:CountPlayerDesert2MJ(d2) end)
                local out = robot:GetPlayerHandCard(d2.play)
                robot:SetPlayerDesert2MJ(d2.play)
                log("  seat 1 discards %s: robot calls %s (%.0f us), discards %s (%.0f us)", TileName(given), claim,
                    us, TileName(out), us2)
                if IsWin(With(opponent, out)) then
                    return "seat 1 wins on the robot's discard " .. TileName(out)
                end
                seat = 1 -- seat 1 draws next
            else
                log("  seat 1 draws, discards %s (robot passes, %.0f us)", TileName(given), us)
                seat = 0
            end
        end
    end
end

function RobotTable.PlayMatch(hands)
    local robot = PB.GetRobotAI()
    if not robot then
        SampleLog("robot table: component 200 is not running")
        return
    end
    math.randomseed(20261226)
    local function log(fmt, ...) SampleLog("[robot] " .. fmt, ...) end
    for number = 1, hands do
        local result = PlayHand(robot, number, log)
        log("hand %d result: %s", number, result)
    end
    local names = {}
    for name in pairs(Timer.stats) do names[#names + 1] = name end
    table.sort(names)
    for _, name in ipairs(names) do
        local s = Timer.stats[name]
        log("%-22s %4d decisions, mean %7.1f us, max %7.1f us", name, s.count, s.total / s.count, s.max)
    end
end

-- What another table (the online one of Road.lua) shares with this one.
RobotTable.EMPTY = EMPTY
RobotTable.TileName = TileName
RobotTable.HandText = HandText
RobotTable.IsWin = IsWin
RobotTable.With = With
RobotTable.RobotHand = RobotHand
RobotTable.Timer = Timer

return RobotTable
