#pragma once

#include <string>

namespace Tovera {

// The command tables of the game-room and service-channel codecs: the two
// fields of a command table, the callback of a plain command and the three
// callbacks of a sequence table.
const std::string COMMAND_FIELD_CONTENT = "m_content";
const std::string COMMAND_FIELD_TYPE = "m_type";
const std::string COMMAND_CALLBACK_ON_COMMAND = "OnCommand";
const std::string COMMAND_CALLBACK_HANDLE_HEADER = "HandleHeader";
const std::string COMMAND_CALLBACK_HANDLE_ITEM = "HandleItem";
const std::string COMMAND_CALLBACK_HANDLE_END = "HandleEnd";

} // namespace Tovera
