#include "Nodrik/Trace.h"

#include "Nodrik/DateTime.h"
#include "Nodrik/Exception.h"
#include "Nodrik/Singleton.h"
#include "Nodrik/Unicode.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/thread/locks.hpp>

#include <algorithm>
#include <atomic>
#include <new>
#include <set>
#include <vector>

namespace Nodrik {

namespace {

const char* const kSourcePath = "Nodrik/src/Nodrik/Trace";
const char* const kCheckFailedNotFail = "Check failed \"!m_file.fail()\"";

// The trace mutex outlives the manager on purpose: code that runs late in
// exit may still lock it around a report after the manager is gone.
Mutex& TraceMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}

} // namespace

class Trace::TraceManager : public Singleton<Trace::TraceManager, 2147483651u> {
public:
    void Write(Level level, const std::string& text);
    void AddListener(Listener* listener, Level minLevel);
    void RemoveListener(Listener* listener);
    void ChangeListenerMinLevel(Listener* listener, Level minLevel);
    bool TestOnce(const char* tag, unsigned int line);

    Mutex& GetMutex() { return m_mutex; }
    Listener* GetDebuggerListener() { return &m_debuggerListener; }
    bool IsTaken(Level level) const { return level >= m_lowestMinLevel.load(std::memory_order_acquire); }

private:
    friend class Singleton<Trace::TraceManager, 2147483651u>;
    TraceManager();
    ~TraceManager();

    // Called with the trace mutex held.
    void UpdateLowestMinLevel();

    DebuggerListener m_debuggerListener;
    std::vector<ListenerEntry> m_entries;
    Mutex& m_mutex;
    // The lowest minimum level of all entries, readable without the trace
    // mutex: the lock-timeout fallback must not print what no listener wants.
    std::atomic<Level> m_lowestMinLevel;

    std::set<OnceTag> m_onceTags;
    Mutex m_onceMutex;
    Uint32 m_onceCount;
};

Trace::TraceManager::TraceManager()
    : m_mutex(TraceMutex()), m_lowestMinLevel(DebuggerListener::GetDefaultMinLevel()), m_onceCount(0)
{
    m_entries.push_back(ListenerEntry{&m_debuggerListener, DebuggerListener::GetDefaultMinLevel()});
}

Trace::TraceManager::~TraceManager()
{
    Mutex::scoped_lock lock(m_mutex);
    auto builtIn = std::find_if(m_entries.begin(), m_entries.end(),
                                [this](const ListenerEntry& entry) { return entry.listener == &m_debuggerListener; });
    if (builtIn != m_entries.end()) {
        m_entries.erase(builtIn);
    }
    for (ListenerEntry& entry : m_entries) {
        entry.Destroy();
    }
    m_entries.clear();
}

void Trace::TraceManager::UpdateLowestMinLevel()
{
    Level lowest = LEVEL_OFF;
    for (const ListenerEntry& entry : m_entries) {
        lowest = std::min(lowest, entry.minLevel);
    }
    m_lowestMinLevel.store(lowest, std::memory_order_release);
}

void Trace::TraceManager::Write(Level level, const std::string& text)
{
    boost::unique_lock<Mutex> lock(m_mutex, boost::defer_lock);
    if (!lock.timed_lock(boost::posix_time::seconds(10))) {
        if (level >= m_lowestMinLevel.load(std::memory_order_acquire)) {
            WriteToStdout(
                ("[FATAL ERROR] The tracer is locked for too long. Deadlock suspected. Discard message: " + text)
                    .c_str());
        }
        return;
    }
    // By index: a listener may add or remove listeners while it writes.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        ListenerEntry entry = m_entries[i];
        if (entry.minLevel > level) {
            continue;
        }
        try {
            entry.listener->Write(level, text);
        } catch (...) {
            for (ListenerEntry& failed : m_entries) {
                if (failed.listener == entry.listener) {
                    failed.minLevel = LEVEL_OFF;
                    break;
                }
            }
            UpdateLowestMinLevel();
            WriteToStdout("[FATAL ERROR] A trace listener failed when writing and disabled");
        }
    }
}

void Trace::TraceManager::AddListener(Listener* listener, Level minLevel)
{
    Mutex::scoped_lock lock(m_mutex);
    m_entries.push_back(ListenerEntry{listener, minLevel});
    UpdateLowestMinLevel();
}

void Trace::TraceManager::RemoveListener(Listener* listener)
{
    Mutex::scoped_lock lock(m_mutex);
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [listener](const ListenerEntry& entry) { return entry.listener == listener; });
    if (found == m_entries.end()) {
        WriteToStdout("[FATAL ERROR] Want to remove a trace listener but not found");
        return;
    }
    m_entries.erase(found);
    UpdateLowestMinLevel();
}

void Trace::TraceManager::ChangeListenerMinLevel(Listener* listener, Level minLevel)
{
    Mutex::scoped_lock lock(m_mutex);
    for (ListenerEntry& entry : m_entries) {
        if (entry.listener == listener) {
            entry.minLevel = minLevel;
            break;
        }
    }
    UpdateLowestMinLevel();
}

bool Trace::TraceManager::TestOnce(const char* tag, unsigned int line)
{
    Mutex::scoped_lock lock(m_onceMutex);
    OnceTag onceTag{tag ? tag : "", line};
    if (!m_onceTags.insert(onceTag).second) {
        return false;
    }
    ++m_onceCount;
    return true;
}

void Trace::ListenerEntry::Destroy()
{
    delete listener;
    listener = nullptr;
}

// ---- Trace facade ----

void Trace::Write(Level level, const std::string& text)
{
    if (level == LEVEL_NOTHING) {
        return;
    }
    if (TraceManager* manager = TraceManager::GetInstance()) {
        manager->Write(level, text);
    }
}

void Trace::WriteW(Level level, const std::wstring& text)
{
    if (level == LEVEL_NOTHING) {
        return;
    }
    Write(level, NarrowString(text));
}

bool Trace::IsTaken(Level level) noexcept
{
    if (level == LEVEL_NOTHING) {
        return false;
    }
    try {
        TraceManager* manager = TraceManager::GetInstance();
        return manager != nullptr && manager->IsTaken(level);
    } catch (...) {
        return false;
    }
}

Mutex* Trace::GetMutex()
{
    TraceManager::GetInstance();
    return &TraceMutex();
}

void Trace::AddListener(Listener* listener, Level minLevel)
{
    if (TraceManager* manager = TraceManager::GetInstance()) {
        manager->AddListener(listener, minLevel);
    }
}

void Trace::RemoveListener(Listener* listener)
{
    if (TraceManager* manager = TraceManager::GetInstance()) {
        manager->RemoveListener(listener);
    }
}

void Trace::ChangeListenerMinLevel(Listener* listener, Level minLevel)
{
    if (TraceManager* manager = TraceManager::GetInstance()) {
        manager->ChangeListenerMinLevel(listener, minLevel);
    }
}

Trace::Listener* Trace::GetDebuggerListener()
{
    TraceManager* manager = TraceManager::GetInstance();
    return manager ? manager->GetDebuggerListener() : nullptr;
}

bool Trace::TestOnce(const char* tag, unsigned int line)
{
    TraceManager* manager = TraceManager::GetInstance();
    return manager ? manager->TestOnce(tag, line) : false;
}

void Trace::WriteToStdout(const char* text) noexcept
{
    std::fputs(text, stdout);
}

// ---- Listeners ----

void Trace::DebuggerListener::Write(Level, const std::string& text)
{
    Mutex::scoped_lock lock(GetListenerMutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

void Trace::StdoutListener::Write(Level, const std::string& text)
{
    Mutex::scoped_lock lock(GetListenerMutex());
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Trace::BufferQueueListener::Write(Level, const std::string& text)
{
    Mutex::scoped_lock lock(GetListenerMutex());
    m_queue.push_back(text);
}

ConstEnumerator<std::string> Trace::BufferQueueListener::ReadMessages()
{
    std::list<std::string> messages;
    {
        Mutex::scoped_lock lock(GetListenerMutex());
        messages.swap(m_queue);
    }
    return ConstEnumerator<std::string>::FromContainer(std::move(messages));
}

// ---- Trace files ----

Trace::TextFile::TextFile(const std::string& fileName, Uint32 flags, Level openLevel)
    : m_fileName(fileName), m_openLevel(openLevel), m_timestamps((flags & FLAG_TIMESTAMPS) != 0),
      m_header(MakeStandardHeader()), m_queueStart(0), m_queueCount(0), m_lineSeparator("\n")
{
    if (flags & FLAG_OPEN_AT_ONCE) {
        Open();
    }
}

Trace::TextFile::~TextFile() = default;

std::string Trace::TextFile::MakeStandardHeader()
{
    return std::string(79, '=') + "\n";
}

std::string Trace::TextFile::MakeHeaderLine(const std::string& text)
{
    std::string body = text.substr(0, 75);
    body.resize(75, ' ');
    return "* " + body + " *";
}

void Trace::TextFile::AddToQueue(const std::string& text)
{
    unsigned int slot = (m_queueStart + m_queueCount) % EARLY_QUEUE_SIZE;
    m_queue[slot] = QueuedRecord{text, std::time(nullptr)};
    if (m_queueCount < EARLY_QUEUE_SIZE) {
        ++m_queueCount;
    } else {
        m_queueStart = (m_queueStart + 1) % EARLY_QUEUE_SIZE; // the oldest is overwritten
    }
}

void Trace::TextFile::Open()
{
    boost::filesystem::path path(m_fileName);
    if (path.is_relative()) {
        path = boost::filesystem::current_path() / path;
    }
    m_file.open(path.string().c_str(), std::ios::out | std::ios::trunc);
    if (m_file.fail()) {
        NODRIK_THROW(__LINE__, kSourcePath, "Open", kCheckFailedNotFail);
    }
    m_file << m_header << m_lineSeparator;
    if (m_queueCount == EARLY_QUEUE_SIZE) {
        m_file << "(messages more than " << EARLY_QUEUE_SIZE << " are ignored)" << m_lineSeparator;
    }
    for (unsigned int i = 0; i < m_queueCount; ++i) {
        const QueuedRecord& record = m_queue[(m_queueStart + i) % EARLY_QUEUE_SIZE];
        if (m_timestamps) {
            std::tm local = {};
            localtime_r(&record.time, &local);
            WriteWithTimestamp(record.text, local);
        } else {
            m_file << record.text << m_lineSeparator;
        }
    }
    m_file.flush();
    m_queueStart = 0;
    m_queueCount = 0;
    for (QueuedRecord& record : m_queue) {
        record.text.clear();
    }
}

void Trace::TextFile::Write(const std::string& text)
{
    if (m_timestamps) {
        std::time_t now = std::time(nullptr);
        std::tm local = {};
        localtime_r(&now, &local);
        WriteWithTimestamp(text, local);
    } else {
        m_file << text << m_lineSeparator;
        m_file.flush();
    }
    if (m_file.fail()) {
        NODRIK_THROW(__LINE__, kSourcePath, "Write", kCheckFailedNotFail);
    }
}

void Trace::TextFile::WriteWithTimestamp(const std::string& text, const DateTime& time)
{
    // The simple form is hh:mm:ss, with ".ffffff" only for a fraction.
    WriteStampedPieces(text, "[" + boost::posix_time::to_simple_string(time.GetPtime().time_of_day()) + "] ");
}

void Trace::TextFile::WriteWithTimestamp(const std::string& text, const std::tm& localTime)
{
    WriteStampedPieces(text,
                       "[" + Sprintf("%02d:%02d:%02d", localTime.tm_hour, localTime.tm_min, localTime.tm_sec) + "] ");
}

void Trace::TextFile::WriteStampedPieces(const std::string& text, const std::string& stamp)
{
    // Every "\n" is a piece of its own and becomes a bare line end; the text
    // between them gets the time stamp.
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == start) {
            m_file << m_lineSeparator;
            ++start;
            continue;
        }
        std::string::size_type length = (end == std::string::npos ? text.size() : end) - start;
        m_file << stamp << text.substr(start, length) << m_lineSeparator;
        start += length;
    }
    m_file.flush();
}

Trace::TextFileListener::TextFileListener(const std::string& fileName, Uint32 flags, Level openLevel)
    : m_file(fileName, flags, openLevel)
{
}

void Trace::TextFileListener::Write(Level level, const std::string& text)
{
    Mutex::scoped_lock lock(GetListenerMutex());
    if (m_file.IsOpen()) {
        m_file.Write(text);
    } else if (level < m_file.GetOpenLevel()) {
        m_file.AddToQueue(text);
    } else {
        m_file.Open();
        m_file.Write(text);
    }
}

void Trace::TextFileListener::ChangeFileName(const std::string& fileName)
{
    std::string refusal;
    {
        Mutex::scoped_lock lock(GetListenerMutex());
        if (!m_file.IsOpen()) {
            m_file.SetFileName(fileName);
            return;
        }
        refusal = Sprintf("Cannot change trace file name, current: %s, to-change: %s", m_file.GetFileName(), fileName);
    }
    // Written after the listener's lock is released: the trace mutex must be
    // taken before a listener's lock, never after it.
    Trace::Write(LEVEL_WARNING, refusal);
}

// ---- ListenerHolder ----

Trace::ListenerHolder::ListenerHolder(Listener* listener, Level level) : m_listener(listener), m_level(level)
{
    Init();
}

Trace::ListenerHolder::~ListenerHolder()
{
    // A holder that outlives the trace (a static one) finds its listener
    // already deleted by the trace's own destruction.
    if (TraceManager::IsDestroyed()) {
        return;
    }
    Fin();
    delete m_listener;
}

void Trace::ListenerHolder::Reset(Listener* listener, Level level)
{
    Fin();
    delete m_listener;
    m_listener = listener;
    m_level = level;
    Init();
}

void Trace::ListenerHolder::Init()
{
    if (m_listener) {
        Trace::AddListener(m_listener, m_level);
    }
}

void Trace::ListenerHolder::Fin()
{
    if (m_listener) {
        Trace::RemoveListener(m_listener);
    }
}

} // namespace Nodrik
