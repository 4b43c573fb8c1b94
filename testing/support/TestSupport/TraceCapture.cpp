/*
 * Registers a listener with the trace and answers queries from what it stored. Each query works on
 * a snapshot copied under the listener's mutex, so two queries in a row can differ while other
 * threads trace.
 */
#include "TestSupport/TraceCapture.h"

#include <algorithm>
#include <mutex>

namespace TestSupport {

class TraceCapture::Listener : public Nodrik::Trace::Listener {
public:
    void Write(Nodrik::Trace::Level level, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(Message{level, text});
    }

    std::vector<Message> Messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The copy is made while the lock is held; a reference would be read after its release.
        return m_messages;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
};

TraceCapture::TraceCapture(Nodrik::Trace::Level minLevel) : m_listener(new Listener)
{
    Nodrik::Trace::AddListener(m_listener, minLevel);
}

TraceCapture::~TraceCapture()
{
    // Unregister before deleting, so the trace is not left with a dangling pointer.
    Nodrik::Trace::RemoveListener(m_listener);
    delete m_listener;
}

std::vector<TraceCapture::Message> TraceCapture::Messages() const
{
    return m_listener->Messages();
}

std::vector<std::string> TraceCapture::Texts() const
{
    std::vector<std::string> texts;
    for (const Message& message : m_listener->Messages()) {
        texts.push_back(message.text);
    }
    return texts;
}

bool TraceCapture::Contains(const std::string& text) const
{
    // Kept in a local because both iterators must come from the same vector.
    std::vector<std::string> texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool TraceCapture::ContainsFragment(const std::string& fragment) const
{
    return CountFragment(fragment) > 0;
}

std::size_t TraceCapture::CountFragment(const std::string& fragment) const
{
    std::size_t count = 0;
    for (const std::string& text : Texts()) {
        // Counts messages, not occurrences: "ab" in "abab" adds 1. An empty fragment matches every
        // message.
        count += text.find(fragment) != std::string::npos ? 1 : 0;
    }
    return count;
}

void TraceCapture::Clear()
{
    m_listener->Clear();
}

} // namespace TestSupport
