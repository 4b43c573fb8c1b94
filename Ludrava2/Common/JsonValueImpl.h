#pragma once
// The jsoncpp value behind a Qv2::JsonValue; only the library's own sources see it.

#include <json/value.h>

namespace Qv2 {

class JsonValueImpl {
public:
    JsonValueImpl() = default;
    explicit JsonValueImpl(const Json::Value& v) : value(v) {}

    Json::Value value;
};

} // namespace Qv2
