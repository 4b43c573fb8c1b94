#pragma once
// Events that game and service servers push to a session, in a binary and a JSON form.
//
//   std::shared_ptr<Qv2::ServiceEvent> event;
//   Qv2::ServiceEvent::Deserialize(reader, event);   // empty for an unknown event type
//   if (event) Show(event->ToJson().ToString());
//
// Binary form: [u8 event type][u8 service type][u16 count][data bytes], then the fields of
// the event's kind. The reader and writer throw when the bytes are too short.

#include <cstdint>
#include <memory>

#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"
#include "Nodrik/SharedBuffer.h"
#include "Qv2/JsonValue.h"
#include "Qv2/Types/ProtocolValues.h"

namespace Qv2 {

using ServiceEventType = uint32_t;

class ServiceEvent {
public:
    static constexpr ServiceEventType kRoulette = 2;
    static constexpr ServiceEventType kContest = 5;
    static constexpr ServiceEventType kFake = 254;
    static constexpr ServiceEventType kNone = 255;

    ServiceEvent() = default;
    ServiceEvent(ServiceEventType eventType, ServiceType serviceType)
        : m_eventType(eventType), m_serviceType(serviceType)
    {
    }
    virtual ~ServiceEvent() = default;

    virtual void WriteToStream(Nodrik::MemoryWriter& writer) const;
    virtual void ReadFromStream(Nodrik::MemoryReader& reader);
    virtual JsonValue ToJson() const;
    // False (after a trace) when a key is missing or a value has the wrong kind; the
    // event is then unchanged.
    virtual bool TryParseJson(const JsonValue& json);

    ServiceEventType GetEventType() const { return m_eventType; }
    ServiceType GetServiceType() const { return m_serviceType; }
    const Nodrik::SharedBuffer& GetData() const { return m_data; }
    void SetData(const Nodrik::SharedBuffer& data) { m_data = data; }

    static std::shared_ptr<ServiceEvent> CreateFake();
    // Creates the event of the next byte's type and reads it; an unknown type leaves the
    // pointer empty and the reader where it was.
    static void Deserialize(Nodrik::MemoryReader& reader, std::shared_ptr<ServiceEvent>& event);
    // Throws "Invalid argument" for an empty pointer.
    static void Serialize(Nodrik::MemoryWriter& writer, const std::shared_ptr<ServiceEvent>& event);

protected:
    // The base part of the JSON form; false when it does not parse.
    bool ParseBase(const JsonValue& json, ServiceEventType& eventType, ServiceType& serviceType,
                   Nodrik::SharedBuffer& data) const;
    void Assign(ServiceEventType eventType, ServiceType serviceType, const Nodrik::SharedBuffer& data);

private:
    ServiceEventType m_eventType = kNone;
    ServiceType m_serviceType = static_cast<ServiceType>(0);
    Nodrik::SharedBuffer m_data;
};

class RouletteEvent : public ServiceEvent {
public:
    RouletteEvent() = default;
    RouletteEvent(ServiceEventType eventType, uint16_t score, ServiceType serviceType)
        : ServiceEvent(eventType, serviceType), m_score(score)
    {
    }

    void WriteToStream(Nodrik::MemoryWriter& writer) const override;
    void ReadFromStream(Nodrik::MemoryReader& reader) override;
    JsonValue ToJson() const override;
    bool TryParseJson(const JsonValue& json) override;

    uint16_t GetScore() const { return m_score; }

private:
    uint16_t m_score = 0;
};

class ContestEvent : public ServiceEvent {
public:
    ContestEvent() = default;
    ContestEvent(ServiceEventType eventType, uint32_t round, uint32_t disconnectTimes, int32_t debtValue,
                 uint32_t getJpTimes, uint32_t userGroup, ServiceType serviceType)
        : ServiceEvent(eventType, serviceType), m_round(round), m_disconnectTimes(disconnectTimes),
          m_debtValue(debtValue), m_getJpTimes(getJpTimes), m_userGroup(userGroup)
    {
    }

    void WriteToStream(Nodrik::MemoryWriter& writer) const override;
    void ReadFromStream(Nodrik::MemoryReader& reader) override;
    JsonValue ToJson() const override;
    bool TryParseJson(const JsonValue& json) override;

    uint32_t GetRound() const { return m_round; }
    uint32_t GetDisconnectTimes() const { return m_disconnectTimes; }
    int32_t GetDebtValue() const { return m_debtValue; }
    uint32_t GetJpTimes() const { return m_getJpTimes; }
    uint32_t GetUserGroup() const { return m_userGroup; }

private:
    uint32_t m_round = 0;
    uint32_t m_disconnectTimes = 0;
    int32_t m_debtValue = 0;
    uint32_t m_getJpTimes = 0;
    uint32_t m_userGroup = 0;
};

} // namespace Qv2
