#pragma once

#include "Nodrik/Trace.h"

#include <ostream>
#include <string>
#include <vector>

namespace TestSupport {

// Records every trace message of at least a minimum level while it lives:
//
//   TestSupport::TraceCapture capture;            // level 1 and above
//   DoSomethingThatWarns();
//   EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"WARNING: Open - Missing"}));
//
// The listener is registered on construction and removed (and deleted) on
// destruction. Safe to use while other threads trace.
class TraceCapture {
public:
    struct Message {
        Nodrik::Trace::Level level;
        std::string text;
        bool operator==(const Message& other) const { return level == other.level && text == other.text; }
    };

    explicit TraceCapture(Nodrik::Trace::Level minLevel = Nodrik::Trace::LEVEL_VERBOSE);
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<Message> Messages() const;
    std::vector<std::string> Texts() const;
    // True when some message equals the text exactly.
    bool Contains(const std::string& text) const;
    // True when some message contains the fragment.
    bool ContainsFragment(const std::string& fragment) const;
    // How many messages contain the fragment.
    std::size_t CountFragment(const std::string& fragment) const;
    void Clear();

private:
    class Listener;
    Listener* m_listener; // owned by the trace while registered
};

inline std::ostream& operator<<(std::ostream& out, const TraceCapture::Message& message)
{
    return out << "{" << message.level << ", \"" << message.text << "\"}";
}

} // namespace TestSupport
