/*
 * Builds locally made chat lines and the texts put into them, keeping no state between calls.
 */
#include "UserClient/ChatText.h"

#include "Nodrik/Sprintf.h"
#include "Nodrik/Unicode.h"

namespace Qv2 {

ThemeChat MakeSystemLine(const std::wstring& text, uint16_t type, uint32_t themeId)
{
    ThemeChat line;
    line.name = L"系統訊息";
    line.color = 0xFF00FFFF;
    line.style = 0;
    line.type = type;
    line.text = text;
    line.themeId = themeId;
    line.trailer = 2;
    return line;
}

std::wstring FillName(const std::wstring& text, const std::wstring& name)
{
    // A text without the mark comes back unchanged. The search runs once, so a "%s" inside the
    // inserted name stays as it is.
    const size_t at = text.find(L"%s");
    if (at == std::wstring::npos) return text;
    std::wstring filled = text;
    filled.replace(at, 2, name);
    return filled;
}

std::wstring DateAndTime(const Nodrik::DateTime& time)
{
    // Each part is padded to two digits, so 9:05:07 is written as 09:05:07.
    const auto day = time.GetTimeOfDay().GetDuration();
    return Nodrik::WidenString(time.ToDateString() + Nodrik::Sprintf(" %02d:%02d:%02d", static_cast<int>(day.hours()),
                                                                     static_cast<int>(day.minutes()),
                                                                     static_cast<int>(day.seconds())));
}

} // namespace Qv2
