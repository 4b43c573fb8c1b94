#pragma once

#include <cstddef>
#include <string>

#include "Engine/Value.h"

namespace Engine {

// Reads dictionary files: XML property lists whose top element holds one
// <dict> of <key> / value pairs.
//
//   ValueMap table = ReadDictionaryFile("ToveraResource/assets/en/strings.xml");
//
// Values: <string>, <integer>, <real>, <true/>, <false/>, nested <dict> and
// <array>; <date> and <data> keep their text. A file that cannot be read or
// is no property list gives an empty dictionary; a malformed entry (a key
// without a value, an unknown element) is skipped and the rest kept. Nesting
// deeper than DICTIONARY_MAX_DEPTH is cut off there. Any thread.
static constexpr int DICTIONARY_MAX_DEPTH = 64;

// Through the search paths, like every read of FileUtils.
ValueMap ReadDictionaryFile(const std::string& path);
ValueMap ReadDictionaryData(const char* data, std::size_t size);

} // namespace Engine
