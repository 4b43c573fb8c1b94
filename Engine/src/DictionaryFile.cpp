#include "Engine/DictionaryFile.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

#include "Engine/FileUtils.h"

namespace Engine {

namespace {

Value ReadValue(const tinyxml2::XMLElement* element, int depth);

ValueMap ReadDict(const tinyxml2::XMLElement* dict, int depth)
{
    ValueMap map;
    if (depth > DICTIONARY_MAX_DEPTH) {
        return map;
    }
    for (const tinyxml2::XMLElement* key = dict->FirstChildElement(); key; key = key->NextSiblingElement()) {
        if (std::strcmp(key->Name(), "key") != 0) {
            continue;
        }
        const tinyxml2::XMLElement* value = key->NextSiblingElement();
        if (!value || std::strcmp(value->Name(), "key") == 0) {
            continue; // a key without its value
        }
        const char* name = key->GetText();
        map[name ? name : ""] = ReadValue(value, depth + 1);
        key = value;
    }
    return map;
}

ValueVector ReadArray(const tinyxml2::XMLElement* array, int depth)
{
    ValueVector vector;
    if (depth > DICTIONARY_MAX_DEPTH) {
        return vector;
    }
    for (const tinyxml2::XMLElement* item = array->FirstChildElement(); item; item = item->NextSiblingElement()) {
        vector.push_back(ReadValue(item, depth + 1));
    }
    return vector;
}

Value ReadValue(const tinyxml2::XMLElement* element, int depth)
{
    const char* name = element->Name();
    const char* text = element->GetText();
    const std::string content = text ? text : "";
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
        return Value(content);
    }
    if (std::strcmp(name, "integer") == 0) {
        return Value(std::strtoll(content.c_str(), nullptr, 10));
    }
    if (std::strcmp(name, "real") == 0) {
        return Value(std::strtod(content.c_str(), nullptr));
    }
    if (std::strcmp(name, "true") == 0) {
        return Value(true);
    }
    if (std::strcmp(name, "false") == 0) {
        return Value(false);
    }
    if (std::strcmp(name, "dict") == 0) {
        return Value(ReadDict(element, depth));
    }
    if (std::strcmp(name, "array") == 0) {
        return Value(ReadArray(element, depth));
    }
    return Value();
}

} // namespace

ValueMap ReadDictionaryData(const char* data, std::size_t size)
{
    if (!data || size == 0) {
        return ValueMap();
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(data, size) != tinyxml2::XML_SUCCESS) {
        return ValueMap();
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) {
        return ValueMap();
    }
    // The top dictionary sits inside <plist>; a bare <dict> is read too.
    const tinyxml2::XMLElement* dict = std::strcmp(root->Name(), "dict") == 0 ? root : root->FirstChildElement("dict");
    return dict ? ReadDict(dict, 0) : ValueMap();
}

ValueMap ReadDictionaryFile(const std::string& path)
{
    std::optional<std::string> text = FileUtils::GetInstance().ReadText(path);
    return text ? ReadDictionaryData(text->data(), text->size()) : ValueMap();
}

} // namespace Engine
