#include <gtest/gtest.h>

#include <vector>

#include "Nodrik/Exception.h"
#include "Qv2/ServiceEvent.h"
#include "TestSupport/TraceCapture.h"

using namespace Qv2;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Write(const std::shared_ptr<ServiceEvent>& event)
{
    Bytes buffer(64);
    Nodrik::MemoryWriter writer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    ServiceEvent::Serialize(writer, event);
    buffer.resize(writer.GetWrittenSize());
    return buffer;
}

Nodrik::SharedBuffer Data(const Bytes& bytes)
{
    Nodrik::SharedBuffer buffer(static_cast<uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(buffer.GetData()));
    return buffer;
}

} // namespace

TEST(ServiceEventTest, BinaryFormsReadBackIntoTheirKinds)
{
    auto contest = std::make_shared<ContestEvent>(5, 3, 4, -2, 6, 7, SERVICE_TYPE_FINANCE);
    contest->SetData(Data({0xAA}));
    const Bytes contestBytes = Write(contest);
    EXPECT_EQ(contestBytes,
              (Bytes{5, 5, 1, 0, 0xAA, 3, 0, 0, 0, 4, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 6, 0, 0, 0, 7, 0, 0, 0}));
    const Bytes rouletteBytes = Write(std::make_shared<RouletteEvent>(2, 0x1234, SERVICE_TYPE_FINANCE));
    EXPECT_EQ(rouletteBytes, (Bytes{2, 5, 0, 0, 0x34, 0x12}));

    struct Case {
        Bytes bytes;
        ServiceEventType type;
    };
    for (const Case& c : {Case{contestBytes, 5}, Case{rouletteBytes, 2}, Case{Bytes{8, 1, 0, 0}, 8}}) {
        Nodrik::MemoryReader reader(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        std::shared_ptr<ServiceEvent> event;
        ServiceEvent::Deserialize(reader, event);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->GetEventType(), c.type);
        EXPECT_EQ(reader.GetRemainingSize(), 0u);
    }
    Nodrik::MemoryReader reader(contestBytes.data(), static_cast<uint32_t>(contestBytes.size()));
    std::shared_ptr<ServiceEvent> event;
    ServiceEvent::Deserialize(reader, event);
    auto back = std::dynamic_pointer_cast<ContestEvent>(event);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetDebtValue(), -2);
    EXPECT_EQ(back->GetUserGroup(), 7u);
}

TEST(ServiceEventTest, UnknownTypeLeavesTheReaderAndShortBytesThrow)
{
    TestSupport::TraceCapture trace;
    const Bytes unknown{3, 5, 0, 0};
    Nodrik::MemoryReader reader(unknown.data(), static_cast<uint32_t>(unknown.size()));
    std::shared_ptr<ServiceEvent> event = ServiceEvent::CreateFake();
    ServiceEvent::Deserialize(reader, event);
    EXPECT_FALSE(event);
    EXPECT_EQ(reader.GetReadSize(), 0u);
    EXPECT_TRUE(trace.Contains("WARNING: Deserialize - Unknown service event type"));

    const Bytes shortContest{5, 5, 0, 0, 1, 0};
    Nodrik::MemoryReader shortReader(shortContest.data(), static_cast<uint32_t>(shortContest.size()));
    EXPECT_THROW(ServiceEvent::Deserialize(shortReader, event), Nodrik::Exception);
    Bytes room(64);
    Nodrik::MemoryWriter writer(room.data(), 64);
    EXPECT_THROW(ServiceEvent::Serialize(writer, nullptr), Nodrik::Exception);
}

TEST(ServiceEventTest, JsonRoundTripKeepsTheSignAndBadMembersAnswerFalse)
{
    ContestEvent contest(5, 1, 2, -300, 4, 5, SERVICE_TYPE_FINANCE);
    contest.SetData(Data({1, 255}));
    ContestEvent back;
    ASSERT_TRUE(back.TryParseJson(contest.ToJson()));
    EXPECT_EQ(back.GetDebtValue(), -300);
    EXPECT_EQ(back.GetRound(), 1u);
    EXPECT_EQ(back.GetJpTimes(), 4u);
    ASSERT_EQ(back.GetData().GetSize(), 2u);
    EXPECT_EQ(static_cast<const uint8_t*>(back.GetData().GetData())[1], 255);

    struct Case {
        const char* json;
        const char* trace;
    };
    const Case cases[] = {
        {R"({"serviceEventType":7,"type":5})", "VERBOSE: TryParseJson - Value not exists"},
        {R"({"serviceEventType":7,"type":5,"buffer":"abc"})", "WARNING: TryParseJson - Value convert failed"},
        {R"({"serviceEventType":7,"type":5,"buffer":[1,256]})", "WARNING: TryParseJson - Value convert failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        TestSupport::TraceCapture trace;
        JsonValue json;
        ASSERT_TRUE(json.TryParse(c.json).first);
        ServiceEvent event;
        EXPECT_FALSE(event.TryParseJson(json));
        EXPECT_TRUE(trace.Contains(c.trace));
        EXPECT_EQ(event.GetEventType(), ServiceEvent::kNone);
    }
    JsonValue rouletteJson;
    ASSERT_TRUE(rouletteJson.TryParse(R"({"serviceEventType":2,"type":5,"buffer":[]})").first);
    RouletteEvent roulette;
    EXPECT_FALSE(roulette.TryParseJson(rouletteJson)); // no score
}
