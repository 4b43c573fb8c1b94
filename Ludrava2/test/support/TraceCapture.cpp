#include "support/TraceCapture.h"

class TraceCapture::Listener : public Nodrik::Trace::Listener {
public:
    void Write(Nodrik::Trace::Level, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(text);
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

TraceCapture::TraceCapture()
    : m_listener(new Listener), m_holder(m_listener, Nodrik::Trace::LEVEL_VERBOSE)
{
}

TraceCapture::~TraceCapture() = default;

std::vector<std::string> TraceCapture::Lines() const { return m_listener->Lines(); }

bool TraceCapture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

std::size_t TraceCapture::Count(const std::string& fragment) const
{
    std::size_t n = 0;
    for (const std::string& line : Lines()) {
        n += line.find(fragment) != std::string::npos ? 1 : 0;
    }
    return n;
}

void TraceCapture::Clear() { m_listener->Clear(); }
