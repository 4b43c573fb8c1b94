#include <gtest/gtest.h>

#include <cstdint>
#include <lua.hpp>
#include <string>
#include <vector>

#include "LuaBind/LuaBind.h"
#include "Nodrik/Exception.h"
#include "Tovera/components/CommandProcessor.h"

using LuaBind::LuaRef;

namespace {

struct Owner {};

typedef std::vector<uint8_t> Bytes;

Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 3) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string Hex(const Qv2::Command& command)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (uint32_t i = 0; i < command.GetContentLength(); ++i) {
        if (!text.empty()) text += ' ';
        text += digits[command.GetContent()[i] >> 4];
        text += digits[command.GetContent()[i] & 15];
    }
    return text;
}

// Callback tables that write every call into the Lua global "calls".
const char* kScript = R"(
calls = {}
local function log(...) local t = {} for i, v in ipairs({...}) do t[i] = tostring(v) end
  calls[#calls + 1] = table.concat(t, ",") end
general = { OnCommand = function(self, t, s) log("cmd", t, s) end }
observer = { OnCommand = function(self, t, s) log("obs", t, s) end }
sequence = {
  HandleHeader = function(self, v) log("head", v) end,
  HandleItem = function(self, s) if s == "boom" then error("item failed") end log("item", s) end,
  HandleEnd = function(self, s) log("end", s) end }
)";

class CommandProcessorTest : public ::testing::Test {
protected:
    CommandProcessorTest() : L(luaL_newstate()), codec("GameComp", &owner)
    {
        luaL_openlibs(L);
        Run(kScript);
    }
    ~CommandProcessorTest() override { lua_close(L); }

    void Run(const std::string& code) { ASSERT_EQ(0, luaL_dostring(L, code.c_str())) << lua_tostring(L, -1); }
    LuaRef Eval(const std::string& expression)
    {
        EXPECT_EQ(0, luaL_dostring(L, ("return " + expression).c_str())) << lua_tostring(L, -1);
        return LuaRef::Pop(L);
    }
    std::string Calls()
    {
        std::string joined = Eval("table.concat(calls, ' | ')").Cast<std::string>();
        Run("calls = {}");
        return joined;
    }
    void Receive(uint8_t type, const std::string& hex)
    {
        Bytes bytes = FromHex(hex);
        codec.OnCommandInUiThread(Qv2::Command::FromBytes(type, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }

    lua_State* L;
    Owner owner;
    Tovera::CommandProcessor<Owner> codec;
};

struct EncodeCase {
    const char* table;
    int type;
    const char* content;
};

const EncodeCase kEncodeCases[] = {
    {"{m_type = 5, m_content = 'ab'}", 5, "02 00 61 62"},
    {"{m_type = 7, m_content = {m_type = 3, m_content = 'x'}}", 7, "03 03 00 01 00 78"},
    {"{m_type = 9}", 9, ""},
    {"{m_type = 300, m_content = 'a'}", 44, "01 00 61"},
    {"{m_type = -1}", 255, ""},
    {"{m_type = '12', m_content = '12'}", 12, "02 00 31 32"},
    {"{m_type = 1, m_content = 'a\\0b'}", 1, "03 00 61 00 62"},
    {"{m_type = 2, m_content = {m_type = 4}}", 2, "04 00 00"},
    // m_type is read before m_content: a text content under an indexing
    // metatable still sees its own m_type first.
    {"setmetatable({m_content = 'z'}, {__index = {m_type = 6}})", 6, "01 00 7A"},
};

TEST_F(CommandProcessorTest, TablesEncodeToTheirTypeAndContentBytes)
{
    for (const EncodeCase& c : kEncodeCases) {
        Qv2::Command command = codec.GetCommandFromLuaTable(Eval(c.table));
        EXPECT_EQ(command.GetType(), c.type) << c.table;
        EXPECT_EQ(Hex(command), c.content) << c.table;
    }
}

TEST_F(CommandProcessorTest, ContentsOfOtherLuaTypesAreNotImplemented)
{
    for (const char* table :
         {"{m_type = 1, m_content = 12}", "{m_type = 1, m_content = true}", "{m_type = 1, m_content = print}",
          "{m_type = 1, m_content = {m_type = 2, m_content = 3}}"}) {
        try {
            codec.GetCommandFromLuaTable(Eval(table));
            ADD_FAILURE() << table;
        } catch (const Nodrik::Exception& e) {
            EXPECT_EQ(e.GetText(), "Not implemented") << table;
            EXPECT_EQ(e.GetLine(), 182u);
            EXPECT_EQ(e.GetFile(), "Tovera/include/Tovera/core/utils/CommandProcessor");
            EXPECT_EQ(e.GetFunction(), "GetCommandFromLuaTable");
        }
    }
}

TEST_F(CommandProcessorTest, AMissingOrNonNumericTypeIsALuaArgumentError)
{
    EXPECT_THROW(codec.GetCommandFromLuaTable(Eval("{m_content = 'a'}")), LuaBind::TypeError);
    EXPECT_THROW(codec.GetCommandFromLuaTable(Eval("{m_type = 'x'}")), LuaBind::TypeError);
    // Read first: a bad type wins over a bad content.
    EXPECT_THROW(codec.GetCommandFromLuaTable(Eval("{m_type = {}, m_content = 12}")), LuaBind::TypeError);
}

TEST_F(CommandProcessorTest, TheBufferHoldsA2054ByteTextAndNoMore)
{
    Qv2::Command fits = codec.GetCommandFromLuaTable(Eval("{m_type = 1, m_content = string.rep('a', 2054)}"));
    EXPECT_EQ(fits.GetContentLength(), 2056u);
    EXPECT_THROW(codec.GetCommandFromLuaTable(Eval("{m_type = 1, m_content = string.rep('a', 2055)}")),
                 Nodrik::Exception);
    // Nested: the inner content may hold 2053 bytes, a text of 2051.
    EXPECT_EQ(
        codec.GetCommandFromLuaTable(Eval("{m_type = 1, m_content = {m_type = 2, m_content = string.rep('a', 2051)}}"))
            .GetContentLength(),
        2056u);
    EXPECT_THROW(
        codec.GetCommandFromLuaTable(Eval("{m_type = 1, m_content = {m_type = 2, m_content = string.rep('a', 2052)}}")),
        Nodrik::Exception);
}

TEST_F(CommandProcessorTest, ATableThatLeadsBackToItselfEndsWithAnError)
{
    EXPECT_THROW(
        codec.GetCommandFromLuaTable(Eval("(function() local t = {m_type = 1} t.m_content = t return t end)()")),
        Nodrik::Exception);
}

struct DecodeCase {
    const char* what;
    uint8_t type;
    const char* content;
    const char* calls;
};

// Type 1 has the general callback only, 2 an observer, 3 a sequence entry,
// 4 both an observer and a sequence entry.
const DecodeCase kDecodeCases[] = {
    {"general text", 1, "02 00 7B 7D 99", "cmd,1,{}"},
    {"general empty content", 1, "", "cmd,1,{}"},
    {"general single byte", 1, "05", ""},
    {"general text longer than the content", 1, "05 00 61 62", ""},
    {"observer empty block", 2, "07 00 00", "obs,7,"},
    {"observer header not JSON", 2, "07 05 00 03 00 7B 7B 7B", ""},
    {"observer header and three items", 2, "09 10 00 02 00 7B 7D 02 00 61 31 02 00 61 32 02 00 61 33 FF",
     "obs,9,a1 | obs,9,a2 | obs,9,a3"},
    {"observer block past the content", 2, "09 20 00 02 00 7B 7D", ""},
    {"observer item past the block", 2, "09 07 00 02 00 7B 7D 05 00 61", ""},
    {"sequence end with nothing after the count", 3, "05 00 00 00 01 00 00", "head,5 | end,"},
    {"sequence items and end text", 3, "01 00 00 00 01 02 00 01 00 78 01 00 79 02 00 65 65",
     "head,1 | item,x | item,y | end,ee"},
    {"sequence without end flag", 3, "01 00 00 00 00 01 00 01 00 78 02 00 65 65", "head,1 | item,x"},
    {"sequence end text too short", 3, "01 00 00 00 01 00 00 05 00 61", "head,1"},
    {"sequence top bit header", 3, "FF FF FF FF 00 00 00", "head,-1"},
    {"sequence item count past the content", 3, "02 00 00 00 01 02 00 01 00 78", "head,2 | item,x"},
    {"sequence short header", 3, "01 00 00 00 01", ""},
    {"observer wins over sequence", 4, "03 00 00", "obs,3,"},
    {"sequence item error stops the command", 3, "01 00 00 00 01 02 00 04 00 62 6F 6F 6D 01 00 79", "head,1"},
};

TEST_F(CommandProcessorTest, ReceivedCommandsBecomeTheirLuaCalls)
{
    codec.RegisterCallback(Eval("general"));
    codec.AddCallbackForLuaObserver(2, Eval("observer"));
    codec.AddCallbackForLuaSequenceJsonCommand(3, Eval("sequence"));
    codec.AddCallbackForLuaObserver(4, Eval("observer"));
    codec.AddCallbackForLuaSequenceJsonCommand(4, Eval("sequence"));
    for (const DecodeCase& c : kDecodeCases) {
        Receive(c.type, c.content);
        EXPECT_EQ(Calls(), c.calls) << c.what;
    }
    // A failed command leaves the next one untouched.
    Receive(1, "01 00 61");
    EXPECT_EQ(Calls(), "cmd,1,a");
}

TEST_F(CommandProcessorTest, AnObserverThatRemovesItselfDropsTheRemainingItems)
{
    Run("remover = { OnCommand = function(self, t, s) calls[#calls + 1] = s RemoveObserver() end }");
    lua_pushlightuserdata(L, &codec);
    lua_pushcclosure(
        L,
        [](lua_State* state) {
            auto* c = static_cast<Tovera::CommandProcessor<Owner>*>(lua_touserdata(state, lua_upvalueindex(1)));
            c->RemoveCallbackForLuaObserver(2);
            return 0;
        },
        1);
    lua_setglobal(L, "RemoveObserver");
    codec.AddCallbackForLuaObserver(2, Eval("remover"));
    codec.RegisterCallback(Eval("general"));
    Receive(2, "09 10 00 02 00 7B 7D 02 00 61 31 02 00 61 32 02 00 61 33");
    EXPECT_EQ(Calls(), "a1");
    // Gone: the type now reaches the general callback.
    Receive(2, "02 00 7B 7D");
    EXPECT_EQ(Calls(), "cmd,2,{}");
}

TEST_F(CommandProcessorTest, ClearingAndMissingMethodsReachNothing)
{
    codec.RegisterCallback(Eval("{}")); // no OnCommand: a Lua error, dropped
    Receive(1, "01 00 61");
    codec.RegisterCallback(Eval("function() end")); // not indexable
    Receive(1, "01 00 61");
    codec.RegisterCallback(Eval("general"));
    codec.AddCallbackForLuaObserver(2, Eval("observer"));
    codec.ClearCallback();
    Receive(1, "01 00 61");
    Receive(2, "03 00 00");
    EXPECT_EQ(Calls(), "");
    EXPECT_FALSE(codec.HasGeneralCallback());
}

TEST_F(CommandProcessorTest, TextsKeepTheirZeroBytes)
{
    codec.RegisterCallback(Eval("{ OnCommand = function(self, t, s) received = s end }"));
    Receive(1, "03 00 61 00 62");
    EXPECT_EQ(Eval("received").Cast<std::string>(), std::string("a\0b", 3));
}

} // namespace
