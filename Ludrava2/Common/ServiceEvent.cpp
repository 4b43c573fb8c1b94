/*
 * Moves service events between objects, a binary stream and JSON. The base class handles the event
 * type, service type and raw buffer; the roulette and contest events call it first and then add
 * their own members, so the base part leads in the stream. The static Deserialize looks at the
 * type byte to choose the class, then lets that object read itself from the same byte. JSON
 * parsing collects values in locals and assigns them after all checks have passed, so a refused
 * object leaves the event as it was.
 */
#include "Qv2/ServiceEvent.h"

#include <cstring>
#include <functional>
#include <vector>

#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

namespace Qv2 {

namespace {

const char* const kSourceFile = "Ludrava2/Common/ServiceEvent";

// A missing member is traced at the verbose level, below the warning used for a value that does
// not convert.
void TraceMissing(const char* key)
{
    Nodrik::TraceReport report(Nodrik::TraceReport::VERBOSE, "TryParseJson", "Value not exists");
    report.VerboseDetail("  value name: %s", std::string(key));
}

void TraceConvertFailed(const char* key, const JsonValue& json)
{
    JsonValue member;
    json.QueryValue(key, member);
    std::string text = member.ToString();
    // A newline at the end of the JSON text is dropped so that the detail does not break into a
    // second line.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "TryParseJson", "Value convert failed");
    report.Detail("  value name: %s, json=%s", std::string(key), text);
}

// Reads one member, tracing a missing or mistyped value the same way for every key.
template <typename T, typename Query>
bool ReadMember(const JsonValue& json, const char* key, T& out, Query query)
{
    // Presence is tested first so that a missing key and a wrong type leave different traces.
    if (!json.Contains(key)) {
        TraceMissing(key);
        return false;
    }
    // query points to a JsonValue member function, which lets QueryUint and QueryInt share this
    // one path.
    if (!(json.*query)(key, out)) {
        TraceConvertFailed(key, json);
        return false;
    }
    return true;
}

bool ReadUint(const JsonValue& json, const char* key, uint32_t& out)
{
    return ReadMember(json, key, out, &JsonValue::QueryUint);
}

bool ReadInt(const JsonValue& json, const char* key, int32_t& out)
{
    return ReadMember(json, key, out, &JsonValue::QueryInt);
}

// An existing key is only reported; set runs in either case. A derived event that reuses a key of
// the base gets a warning and still sets its value.
void SetChecked(JsonValue& json, const char* key, const std::function<void()>& set)
{
    if (json.Contains(key)) {
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "ToJson", "Value already exists");
        report.Detail("  value name: %s", std::string(key));
    }
    set();
}

} // namespace

void ServiceEvent::WriteToStream(Nodrik::MemoryWriter& writer) const
{
    const uint32_t size = m_data.GetSize();
    // All limits are checked before the first write, so a refused event puts nothing in the
    // stream. Both types must fit a byte and the size 16 bits: 65535 bytes pass, 65536 throw.
    if (m_eventType > 0xFF || static_cast<uint32_t>(m_serviceType) > 0xFF || size > 0xFFFF) {
        NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourceFile, "WriteToStream");
    }
    writer.WriteUint8(static_cast<uint8_t>(m_eventType));
    writer.WriteUint8(static_cast<uint8_t>(m_serviceType));
    writer.WriteUint16(static_cast<uint16_t>(size));
    if (size > 0) writer.Write(m_data.GetData(), size);
}

void ServiceEvent::ReadFromStream(Nodrik::MemoryReader& reader)
{
    const ServiceEventType eventType = reader.ReadUint8();
    const auto serviceType = static_cast<ServiceType>(reader.ReadUint8());
    Nodrik::SharedBuffer data;
    Nodrik::Deserialize(reader, data);
    // Assigned after the last read, so a read that throws leaves the old values in place.
    Assign(eventType, serviceType, data);
}

JsonValue ServiceEvent::ToJson() const
{
    JsonValue json = JsonValue::EmptyObject();
    SetChecked(json, "serviceEventType", [&] { json.SetInt("serviceEventType", static_cast<int32_t>(m_eventType)); });
    SetChecked(json, "type", [&] { json.SetInt("type", static_cast<int32_t>(m_serviceType)); });
    std::vector<JsonValue> bytes;
    bytes.reserve(m_data.GetSize());
    // Viewed as unsigned bytes, so the buffer 01 FF becomes the array [1, 255].
    const auto* data = static_cast<const uint8_t*>(m_data.GetData());
    for (uint32_t i = 0; i < m_data.GetSize(); ++i) bytes.push_back(JsonValue::FromUint(data[i]));
    SetChecked(json, "buffer", [&] { json.SetArray("buffer", bytes); });
    return json;
}

bool ServiceEvent::ParseBase(const JsonValue& json, ServiceEventType& eventType, ServiceType& serviceType,
                             Nodrik::SharedBuffer& data) const
{
    // All three keys are looked for before any is converted, so a missing buffer is what gets
    // reported even when serviceEventType has the wrong type.
    for (const char* key : {"serviceEventType", "type", "buffer"}) {
        if (!json.Contains(key)) {
            TraceMissing(key);
            return false;
        }
    }
    int32_t event = 0;
    int32_t service = 0;
    if (!ReadInt(json, "serviceEventType", event) || !ReadInt(json, "type", service)) return false;
    std::vector<JsonValue> elements;
    if (!json.QueryArray("buffer", elements)) {
        TraceConvertFailed("buffer", json);
        return false;
    }
    Nodrik::SharedBuffer bytes(static_cast<uint32_t>(elements.size()));
    auto* out = static_cast<uint8_t*>(bytes.GetData());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        uint32_t value = 0;
        // A number beyond a byte would be cut silently; it is refused like any wrong value.
        if (!elements[i].TryAsUint(value) || value > 0xFF) {
            TraceConvertFailed("buffer", json);
            return false;
        }
        out[i] = static_cast<uint8_t>(value);
    }
    // The outputs are written only past the last check, so a caller never receives a half-read
    // event.
    eventType = static_cast<ServiceEventType>(event);
    serviceType = static_cast<ServiceType>(service);
    data = bytes;
    return true;
}

bool ServiceEvent::TryParseJson(const JsonValue& json)
{
    ServiceEventType eventType = kNone;
    ServiceType serviceType{};
    Nodrik::SharedBuffer data;
    if (!ParseBase(json, eventType, serviceType, data)) return false;
    Assign(eventType, serviceType, data);
    return true;
}

void ServiceEvent::Assign(ServiceEventType eventType, ServiceType serviceType, const Nodrik::SharedBuffer& data)
{
    m_eventType = eventType;
    m_serviceType = serviceType;
    m_data = data;
}

// kFake has its own case in Deserialize, which builds a plain ServiceEvent for it.
std::shared_ptr<ServiceEvent> ServiceEvent::CreateFake()
{
    return std::make_shared<ServiceEvent>(kFake, static_cast<ServiceType>(0));
}

void ServiceEvent::Deserialize(Nodrik::MemoryReader& reader, std::shared_ptr<ServiceEvent>& event)
{
    // Peeked, not read: the object's own ReadFromStream starts with this same byte, and consuming
    // it here would shift each later field.
    const ServiceEventType type = reader.PeekUint8();
    switch (type) {
    case kRoulette:
        event = std::make_shared<RouletteEvent>();
        break;
    case kContest:
        event = std::make_shared<ContestEvent>();
        break;
    // Types read without members of their own share the base class.
    case 7:
    case 8:
    case 11:
    case kFake:
        event = std::make_shared<ServiceEvent>();
        break;
    default: {
        // An unknown type ends in a null pointer and a warning, not an exception. No read has
        // taken place, so the reader still stands at the type byte, and the caller must test event
        // before using it.
        event.reset();
        Nodrik::TraceReport report(Nodrik::TraceReport::WARNING, "Deserialize", "Unknown service event type");
        report.Detail("  type: %u", type);
        return;
    }
    }
    event->ReadFromStream(reader);
}

void ServiceEvent::Serialize(Nodrik::MemoryWriter& writer, const std::shared_ptr<ServiceEvent>& event)
{
    // Null has no form in the stream. Deserialize can hand one back for an unknown type, and
    // passing that result on to here throws.
    if (!event) NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourceFile, "Serialize");
    event->WriteToStream(writer);
}

void RouletteEvent::WriteToStream(Nodrik::MemoryWriter& writer) const
{
    ServiceEvent::WriteToStream(writer);
    // The score follows the base part and is not counted in the size written for the buffer.
    writer.WriteUint16(m_score);
}

void RouletteEvent::ReadFromStream(Nodrik::MemoryReader& reader)
{
    ServiceEvent::ReadFromStream(reader);
    m_score = reader.ReadUint16();
}

JsonValue RouletteEvent::ToJson() const
{
    JsonValue json = ServiceEvent::ToJson();
    SetChecked(json, "score", [&] { json.SetUint("score", m_score); });
    return json;
}

bool RouletteEvent::TryParseJson(const JsonValue& json)
{
    ServiceEventType eventType = kNone;
    ServiceType serviceType{};
    Nodrik::SharedBuffer data;
    uint32_t score = 0;
    // The first failure ends the chain with its own trace, before any member has changed.
    if (!ParseBase(json, eventType, serviceType, data) || !ReadUint(json, "score", score)) return false;
    Assign(eventType, serviceType, data);
    m_score = static_cast<uint16_t>(score);
    return true;
}

void ContestEvent::WriteToStream(Nodrik::MemoryWriter& writer) const
{
    ServiceEvent::WriteToStream(writer);
    writer.WriteUint32(m_round);
    writer.WriteUint32(m_disconnectTimes);
    // The signed debt travels as its 32-bit pattern and is cast back on reading: -5 is written as
    // 0xFFFFFFFB.
    writer.WriteUint32(static_cast<uint32_t>(m_debtValue));
    writer.WriteUint32(m_getJpTimes);
    writer.WriteUint32(m_userGroup);
}

void ContestEvent::ReadFromStream(Nodrik::MemoryReader& reader)
{
    // Follows the order of WriteToStream. The five values after the base are all 32 bits wide, so
    // a swapped pair would raise no error and just exchange their meaning.
    ServiceEvent::ReadFromStream(reader);
    m_round = reader.ReadUint32();
    m_disconnectTimes = reader.ReadUint32();
    m_debtValue = static_cast<int32_t>(reader.ReadUint32());
    m_getJpTimes = reader.ReadUint32();
    m_userGroup = reader.ReadUint32();
}

JsonValue ContestEvent::ToJson() const
{
    JsonValue json = ServiceEvent::ToJson();
    SetChecked(json, "round", [&] { json.SetUint("round", m_round); });
    SetChecked(json, "disconnectTimes", [&] { json.SetUint("disconnectTimes", m_disconnectTimes); });
    // debtValue is the one signed member here, hence SetInt, and ReadInt in TryParseJson.
    SetChecked(json, "debtValue", [&] { json.SetInt("debtValue", m_debtValue); });
    SetChecked(json, "getJpTimes", [&] { json.SetUint("getJpTimes", m_getJpTimes); });
    SetChecked(json, "userGroup", [&] { json.SetUint("userGroup", m_userGroup); });
    return json;
}

bool ContestEvent::TryParseJson(const JsonValue& json)
{
    ServiceEventType eventType = kNone;
    ServiceType serviceType{};
    Nodrik::SharedBuffer data;
    uint32_t round = 0, disconnectTimes = 0, getJpTimes = 0, userGroup = 0;
    int32_t debtValue = 0;
    // JSON members are found by key, so their order is free, but each one must be present.
    if (!ParseBase(json, eventType, serviceType, data) || !ReadUint(json, "round", round) ||
        !ReadUint(json, "disconnectTimes", disconnectTimes) || !ReadUint(json, "getJpTimes", getJpTimes) ||
        !ReadUint(json, "userGroup", userGroup) || !ReadInt(json, "debtValue", debtValue)) {
        return false;
    }
    Assign(eventType, serviceType, data);
    m_round = round;
    m_disconnectTimes = disconnectTimes;
    m_debtValue = debtValue;
    m_getJpTimes = getJpTimes;
    m_userGroup = userGroup;
    return true;
}

} // namespace Qv2
