#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LuaBind/LuaRef.h"
#include "Nodrik/Exception.h"
#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"
#include "Nodrik/ThreadChecker.h"
#include "Nodrik/Trace.h"
#include "Qv2/Command.h"

namespace Tovera {

// The codec between the scripts' command tables and platform commands, one per
// game room or service channel:
//
//   CommandProcessor<GameComp> codec("GameComp", this);
//   owner->SendCommand(codec.GetCommandFromLuaTable(table));  // {m_type=5, m_content="ab"}
//   codec.OnCommandInUiThread(received);   // observer > sequence > general, into Lua
//
// Main thread only, no lock: the owner moves received commands off the worker
// thread before they reach the codec. Each Lua call goes through a copy of the
// registered function, so a callback may change the registrations while it runs.
// A cleared codec holds no Lua function and may be taken up by another thread.
// What a received command cannot carry is dropped after a warning trace.
template <class T>
class CommandProcessor {
public:
    typedef std::function<void(int type, const std::string& text)> GeneralCallback;
    typedef std::function<void(int subType, const std::string& item)> ObserverCallback;

    struct SequenceJsonCommandCallback {
        std::function<void(int)> header;
        std::function<void(const std::string&)> item;
        std::function<void(const std::string&)> end;
    };

    // The size of every outgoing command's buffer.
    static constexpr uint32_t COMMAND_BUFFER_SIZE = Qv2::Command::kBufferSize;
    // Each nesting level costs 3 bytes of the buffer, so nothing deeper can be
    // encoded; a table that leads back to itself stops here instead of
    // exhausting the stack.
    static constexpr int MAX_NESTING_DEPTH = (COMMAND_BUFFER_SIZE + 2) / 3;

    CommandProcessor(std::string name, T* owner) : m_name(std::move(name)), m_owner(owner) {}
    CommandProcessor(const CommandProcessor&) = delete;
    CommandProcessor& operator=(const CommandProcessor&) = delete;

    const std::string& GetName() const { return m_name; }
    T* GetOwner() const { return m_owner; }

    void RegisterCallback(const LuaBind::LuaRef& table)
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        m_general = [table](int type, const std::string& text) { table.CallMethod("OnCommand", type, text); };
    }

    void AddCallbackForLuaObserver(int type, const LuaBind::LuaRef& table)
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        m_observers.erase(type);
        m_observers[type] = [table](int subType, const std::string& item) {
            table.CallMethod("OnCommand", subType, item);
        };
    }

    void RemoveCallbackForLuaObserver(int type)
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        m_observers.erase(type);
    }

    void AddCallbackForLuaSequenceJsonCommand(int type, const LuaBind::LuaRef& table)
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        m_sequences.erase(type);
        SequenceJsonCommandCallback entry;
        entry.header = [table](int value) { table.CallMethod("HandleHeader", value); };
        entry.item = [table](const std::string& item) { table.CallMethod("HandleItem", item); };
        entry.end = [table](const std::string& text) { table.CallMethod("HandleEnd", text); };
        m_sequences[type] = std::move(entry);
    }

    void RemoveCallbackForLuaSequenceJsonCommand(int type)
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        m_sequences.erase(type);
    }

    void ClearCallback()
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        m_general = nullptr;
        m_observers.clear();
        m_sequences.clear();
        m_threadChecker.Detach();
    }

    bool HasGeneralCallback() const { return static_cast<bool>(m_general); }

    // Errors reach the caller: a bad m_type as a Lua argument error, an
    // unsupported m_content as "Not implemented", an overlong content as the
    // writer's overrun.
    Qv2::Command GetCommandFromLuaTable(const LuaBind::LuaRef& table) const
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        return Encode(table, 0);
    }

    void OnCommandInUiThread(const Qv2::Command& command)
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        const int type = command.GetType();
        if (m_observers.count(type) != 0) {
            HandleObserverCommand(command);
        } else if (m_sequences.count(type) != 0) {
            HandleSequenceJsonCommand(command);
        } else {
            HandleCommand(command);
        }
    }

    void HandleCommand(const Qv2::Command& command)
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        Guarded(command, "HandleCommand", [&] {
            const int type = command.GetType();
            if (command.GetContentLength() == 0) {
                if (GeneralCallback call = m_general) {
                    call(type, "{}");
                }
                return;
            }
            Nodrik::MemoryReader reader(command.GetContent(), command.GetContentLength());
            const std::string text = reader.ReadString();
            if (GeneralCallback call = m_general) {
                call(type, text);
            }
        });
    }

    void HandleObserverCommand(const Qv2::Command& command)
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        Guarded(command, "HandleObserverCommand", [&] {
            const int type = command.GetType();
            Nodrik::MemoryReader reader(command.GetContent(), command.GetContentLength());
            const int subType = reader.ReadUint8();
            const uint16_t blockSize = reader.ReadUint16();
            std::vector<uint8_t> block(blockSize);
            if (blockSize != 0) {
                reader.Read(block.data(), blockSize);
            }
            if (blockSize == 0) {
                if (ObserverCallback call = FindObserver(type)) {
                    call(subType, std::string());
                }
                return;
            }
            Nodrik::MemoryReader items(block.data(), blockSize);
            Qv2::EmptyType header;
            Qv2::JsonSerializer::Deserialize(items, header);
            while (items.GetReadSize() < blockSize) {
                const std::string item = items.ReadString();
                ObserverCallback call = FindObserver(type);
                if (!call) {
                    return; // removed by an earlier item's call
                }
                call(subType, item);
            }
        });
    }

    void HandleSequenceJsonCommand(const Qv2::Command& command)
    {
        NODRIK_CHECK_THREAD(m_threadChecker);
        Guarded(command, "HandleSequenceJsonCommand", [&] {
            auto found = m_sequences.find(command.GetType());
            if (found == m_sequences.end()) {
                return;
            }
            Nodrik::MemoryReader reader(command.GetContent(), command.GetContentLength());
            const uint32_t headerValue = reader.ReadUint32();
            const bool hasEnd = reader.ReadUint8() != 0;
            const uint16_t count = reader.ReadUint16();
            // The copy serves the whole command, whatever the calls register.
            const SequenceJsonCommandCallback entry = found->second;
            entry.header(static_cast<int32_t>(headerValue));
            for (uint16_t i = 0; i < count; ++i) {
                entry.item(reader.ReadString());
            }
            if (hasEnd) {
                entry.end(reader.GetRemainingSize() == 0 ? std::string() : reader.ReadString());
            }
        });
    }

private:
    // The outgoing content's layouts: a text, or a nested command.
    struct TextContent {
        const std::string& text;
        void WriteToStream(Nodrik::MemoryWriter& writer) const { writer.WriteString(text); }
    };
    struct NestedContent {
        const Qv2::Command& inner;
        void WriteToStream(Nodrik::MemoryWriter& writer) const
        {
            writer.WriteUint8(inner.GetType());
            writer.WriteUint16(static_cast<Nodrik::Uint16>(inner.GetContentLength()));
            writer.Write(inner.GetContent(), inner.GetContentLength());
        }
    };

    static Qv2::Command Encode(const LuaBind::LuaRef& table, int depth)
    {
        if (depth >= MAX_NESTING_DEPTH) {
            NODRIK_THROW(__LINE__, "Tovera/include/Tovera/core/utils/CommandProcessor", "GetCommandFromLuaTable",
                         "Command tables nested too deeply");
        }
        const uint8_t type = static_cast<uint8_t>(ReadType(table) & 0xFF);
        const LuaBind::LuaRef content = table.Get("m_content");
        switch (content.Type()) {
        case LUA_TTABLE: {
            const Qv2::Command inner = Encode(content, depth + 1);
            return Qv2::Command(type, NestedContent{inner});
        }
        case LUA_TSTRING: {
            const std::string text = content.Cast<std::string>();
            return Qv2::Command(type, TextContent{text});
        }
        case LUA_TNIL:
            return Qv2::Command(type, Nodrik::EmptyType());
        default:
            NODRIK_THROW_NOT_IMPLEMENTED(182, "Tovera/include/Tovera/core/utils/CommandProcessor",
                                         "GetCommandFromLuaTable");
        }
    }

    // m_type as a Lua integer: a number, or a text Lua turns into one.
    static lua_Integer ReadType(const LuaBind::LuaRef& table)
    {
        const LuaBind::LuaRef value = table.Get("m_type");
        lua_State* L = value.State();
        if (!L) {
            throw LuaBind::LuaException("m_type: the Lua state is closed");
        }
        value.Push(L);
        const bool isNumber = lua_isnumber(L, -1) != 0;
        const lua_Integer number = isNumber ? lua_tointeger(L, -1) : 0;
        lua_pop(L, 1);
        if (!isNumber) {
            throw LuaBind::TypeError("m_type: number expected, got " + std::string(lua_typename(L, value.Type())));
        }
        return number;
    }

    ObserverCallback FindObserver(int type) const
    {
        auto found = m_observers.find(type);
        return found == m_observers.end() ? ObserverCallback() : found->second;
    }

    // Ends one command's handling at its first failure; what was called stays
    // called, the rest is dropped, and nothing leaves the codec.
    template <class Body>
    void Guarded(const Qv2::Command& command, const char* where, Body body) noexcept
    {
        try {
            body();
        } catch (const std::exception& e) {
            Nodrik::Trace::WriteWarning("WARNING: %s - %s", where, "Command dropped");
            Nodrik::Trace::WriteInfo("  codec: %s, type: %d, reason: %s", m_name, int(command.GetType()),
                                     std::string(e.what()));
        } catch (...) {
            Nodrik::Trace::WriteWarning("WARNING: %s - %s", where, "Command dropped");
        }
    }

    mutable Nodrik::ThreadChecker m_threadChecker; // the encoder checks too
    std::string m_name;
    T* m_owner;
    GeneralCallback m_general;
    std::map<int, ObserverCallback> m_observers;
    std::map<int, SequenceJsonCommandCallback> m_sequences;
};

} // namespace Tovera
