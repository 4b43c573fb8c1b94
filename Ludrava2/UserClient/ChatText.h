#pragma once
// Small helpers shared by the chat client and the chat-room model.

#include <string>

#include "Nodrik/DateTime.h"
#include "Qv2/ThemeChat.h"

namespace Qv2 {

// A locally made system line: name "系統訊息", colour 0xFF00FFFF.
ThemeChat MakeSystemLine(const std::wstring& text, uint16_t type = CHAT_TYPE_SYSTEM,
                         uint32_t themeId = ThemeChat::kNoTheme);

// Puts name in place of the first "%s" of a text of ours. The name is a peer's text, so it
// is only ever inserted, never read as a format.
std::wstring FillName(const std::wstring& text, const std::wstring& name);

// The date as ToDateString writes it, a blank and HH:MM:SS.
std::wstring DateAndTime(const Nodrik::DateTime& time);

} // namespace Qv2
