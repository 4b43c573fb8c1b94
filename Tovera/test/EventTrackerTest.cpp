/*
 * Checks that an event sent through EventTracker turns into one Java call with its arguments in
 * order, and that a null sink silences events. SetFake catches the calls and flattens each into a
 * line of text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/JavaBridge.h"
#include "Tovera/utils/EventTracker.h"

namespace {

// Content delivery's events reach the Java side's event tracker unless a
// test put its own sink.
TEST(EventTrackerTest, EventsGoToTheJavaSidesAnalyticsByDefault)
{
    std::vector<std::string> calls;
    Engine::JavaBridge::SetFake([&](const Engine::JavaCall& call) {
        std::string line = call.methodName;
        for (const Engine::JavaArgument& argument : call.arguments) {
            line += " " + (argument.kind == Engine::JavaArgument::Kind::Text ? argument.text
                                                                             : std::to_string(argument.integer));
        }
        calls.push_back(line);
        Engine::JavaAnswer answer;
        answer.found = true;
        return answer;
    });
    Tovera::EventTracker::Send("UNZIP_FAIL", "patch/a.zip", "bad entry", 3);
    // A null sink does not bring the default back: the "dropped" event must be absent from the
    // lines below.
    Tovera::EventTracker::SetSink(nullptr);
    Tovera::EventTracker::Send("dropped", "", "", 0);
    // The fake refers to the local list by reference, so it has to go before the list does.
    Engine::JavaBridge::SetFake(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"SendGoogleAnalyticsEventTracker UNZIP_FAIL patch/a.zip bad entry 3"}));
}

} // namespace
