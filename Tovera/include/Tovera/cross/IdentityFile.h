#pragma once

#include <string>

#include "Qv2/JsonValue.h"

namespace Tovera {

// The base names of the identity files and the reader they share.
extern const char* const IDENTITY_FILE_NATIVE; // "DeviceUniqueID.json"
extern const char* const IDENTITY_FILE_WEB;    // "WebDeviceUniqueID.json"
extern const char* const IDENTITY_FILE_USER;   // "UserData.json"

// An identity file is a JSON object; anything else (empty, torn, another
// JSON kind) counts as no file at all, so it never reads as an empty
// identity that might then be saved over the real one.
bool ParseIdentityFile(const std::string& text, Qv2::JsonValue& object);

// A member as text; empty when missing or not a text.
std::string IdentityText(const Qv2::JsonValue& object, const std::string& key);

} // namespace Tovera
