#pragma once

#include <tinyxml2.h>

#include <cstddef>
#include <string>

namespace Tovera {

// Parses text into the document; true only for well-formed XML with a root
// element (a bare declaration or comment is no document to read from).
inline bool ParseXmlDocument(tinyxml2::XMLDocument& document, const char* data, std::size_t size)
{
    return document.Parse(data, size) == tinyxml2::XML_SUCCESS && document.RootElement() != nullptr;
}

inline bool ParseXmlDocument(tinyxml2::XMLDocument& document, const std::string& text)
{
    return ParseXmlDocument(document, text.data(), text.size());
}

} // namespace Tovera
