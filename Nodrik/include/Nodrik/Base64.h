#pragma once

#include "Nodrik/Types.h"

#include <string>

namespace Nodrik {

class SharedBuffer;

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks):
//
//   std::string text = Base64Encode(bytes.data(), bytes.size());
//   std::string back = Base64Decode(text);
//
// Decoding skips white space and accepts a text without its padding; a
// character outside the alphabet throws std::invalid_argument with the text
// "attempt to decode a value not in base64 char set".
std::string Base64Encode(const void* data, Uint32 length);
std::string Base64Decode(const std::string& text);
// Copies the decoded bytes to the start of the buffer's view, at most its
// size of them; the buffer's size does not change.
void Base64Decode(const std::string& text, SharedBuffer& buffer);

} // namespace Nodrik
