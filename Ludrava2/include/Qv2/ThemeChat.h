#pragma once
// The records of text chat: one chat line, channel ids, the too-fast and forbid notices.
//
//   Qv2::ThemeChat line;
//   line.name = L"Alice";
//   line.text = L"hello";
//   Qv2::Command cmd(6, line);               // the line in its wire layout
//
// Wide strings travel as [u16 UTF-16 units][UTF-16LE]; everything else little-endian.

#include <cstdint>
#include <ctime>
#include <string>

#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"

namespace Qv2 {

// 0xAARRGGBB.
using Color = uint32_t;

enum ChatType : uint16_t {
    CHAT_TYPE_CHAT = 0,
    CHAT_TYPE_WHISPER = 1,
    CHAT_TYPE_SYSTEM = 2,
    CHAT_TYPE_CHANNEL = 4,
};

struct ThemeChat {
    static constexpr uint32_t kNoTheme = 0xFFFFFFFF;

    uint32_t tag = 0; // not interpreted; copied as received
    std::wstring name;
    Color color = 0xFFFFFFFF;
    uint8_t style = 0;
    uint16_t type = CHAT_TYPE_CHAT;
    std::wstring text;
    uint32_t themeId = kNoTheme;
    uint8_t trailer = 2;

    void WriteToStream(Nodrik::MemoryWriter& writer) const;
    void ReadFromStream(Nodrik::MemoryReader& reader);
    bool operator==(const ThemeChat& other) const;
};

using ChannelType = uint32_t;

// Ordered by number, then type; one byte of type on the wire.
struct ChannelId {
    ChannelType type = 0;
    uint32_t number = 0;

    ChannelId() = default;
    ChannelId(ChannelType type_, uint32_t number_) : type(type_), number(number_) {}

    bool operator<(const ChannelId& other) const
    {
        return number != other.number ? number < other.number : type < other.type;
    }
    bool operator==(const ChannelId& other) const { return type == other.type && number == other.number; }
    // "#number.type"
    std::string ToString() const;
    void WriteToStream(Nodrik::MemoryWriter& writer) const;
    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ChatTooFast {
    uint32_t themeId = 0;
    uint32_t milliseconds = 0;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

struct ChatForbidData {
    uint32_t themeId = 0;
    uint32_t reason = 0;
    std::wstring name;

    void ReadFromStream(Nodrik::MemoryReader& reader);
};

// A point on the models' millisecond clock; expired once now has reached it.
struct ExpiredTime {
    uint64_t tick = 0;

    static ExpiredTime FromNow(uint64_t ms);
    bool IsExpired() const;
};

struct SentChatMessage {
    ExpiredTime expiry;
    std::wstring text;
};

struct ThemeChatInfo {
    std::time_t sentAt = 0; // local wall clock, seconds
    ThemeChat chat;
};

} // namespace Qv2
