#pragma once

#include "Nodrik/Enumerator.h"
#include "Nodrik/Mutex.h"
#include "Nodrik/Sprintf.h"
#include "Nodrik/Types.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <list>
#include <string>
#include <utility>

namespace Nodrik {

class DateTime;

// The process-wide diagnostics facade. Messages go to the listeners whose
// minimum level is at or below the message's level; the built-in listener
// starts at level 5 (off), so nothing prints until someone lowers it or adds
// a listener:
//
//   Trace::ChangeListenerMinLevel(Trace::GetDebuggerListener(), Trace::LEVEL_INFO);
//   Mutex::scoped_lock lock(*Trace::GetMutex());   // keeps a report together
//   Trace::WriteWarning("WARNING: %s - %s", "Open", "File missing");
//   Trace::WriteInfo("  fileName: %s", name);
//
// Any thread may trace. Lock order: the trace mutex before a listener's own
// lock; the trace mutex is taken last by code that holds other locks.
class Trace {
public:
    typedef Uint32 Level;
    static constexpr Level LEVEL_NOTHING = 0;
    static constexpr Level LEVEL_VERBOSE = 1;
    static constexpr Level LEVEL_INFO = 2;
    static constexpr Level LEVEL_WARNING = 3;
    static constexpr Level LEVEL_ERROR = 4;
    static constexpr Level LEVEL_OFF = 5;

    // A message sink. Once added, the trace owns it and deletes it at exit
    // unless it is removed first (ListenerHolder does that).
    class Listener {
    public:
        Listener() = default;
        virtual ~Listener() = default;
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

        virtual void Write(Level level, const std::string& text) = 0;

    protected:
        Mutex& GetListenerMutex() { return m_mutex; }

    private:
        Mutex m_mutex;
    };

    // The built-in listener: standard output, off by default.
    class DebuggerListener : public Listener {
    public:
        void Write(Level level, const std::string& text) override;
        static Level GetDefaultMinLevel() { return LEVEL_OFF; }
    };

    class StdoutListener : public Listener {
    public:
        void Write(Level level, const std::string& text) override;
    };

    // Keeps every message until ReadMessages() takes them.
    class BufferQueueListener : public Listener {
    public:
        void Write(Level level, const std::string& text) override;
        // Moves the queued texts out in arrival order; the queue is empty afterwards.
        ConstEnumerator<std::string> ReadMessages();

    private:
        std::list<std::string> m_queue;
    };

    // A trace file that opens on the first message of at least its open
    // level; until then it keeps the last 16 messages to write first.
    class TextFile {
    public:
        static constexpr Uint32 FLAG_TIMESTAMPS = 1;
        static constexpr Uint32 FLAG_OPEN_AT_ONCE = 2;
        static constexpr unsigned int EARLY_QUEUE_SIZE = 16;

        TextFile(const std::string& fileName, Uint32 flags, Level openLevel);
        ~TextFile();
        TextFile(const TextFile&) = delete;
        TextFile& operator=(const TextFile&) = delete;

        static std::string MakeStandardHeader();
        static std::string MakeHeaderLine(const std::string& text);

        bool IsOpen() const { return m_file.is_open(); }
        Level GetOpenLevel() const { return m_openLevel; }
        const std::string& GetFileName() const { return m_fileName; }
        void SetFileName(const std::string& fileName) { m_fileName = fileName; }

        void AddToQueue(const std::string& text);
        void Open();
        void Write(const std::string& text);
        // Each piece between line breaks gets "[hh:mm:ss] " (fractional
        // seconds only when not zero); the time is local wall-clock time.
        void WriteWithTimestamp(const std::string& text, const DateTime& time);
        void WriteWithTimestamp(const std::string& text, const std::tm& localTime);

    private:
        void WriteStampedPieces(const std::string& text, const std::string& stamp);

        struct QueuedRecord {
            std::string text;
            std::time_t time;
        };

        std::ofstream m_file;
        std::string m_fileName;
        Level m_openLevel;
        bool m_timestamps;
        std::string m_header;
        QueuedRecord m_queue[EARLY_QUEUE_SIZE];
        unsigned int m_queueStart;
        unsigned int m_queueCount;
        std::string m_lineSeparator;
    };

    class TextFileListener : public Listener {
    public:
        // flags: bit 0 timestamps, bit 1 open at once.
        TextFileListener(const std::string& fileName, Uint32 flags, Level openLevel);
        void Write(Level level, const std::string& text) override;
        void ChangeFileName(const std::string& fileName);

    private:
        TextFile m_file;
    };

    struct ListenerEntry {
        Listener* listener;
        Level minLevel;
        void Destroy();
    };

    struct OnceTag {
        std::string tag;
        Uint32 line;
        bool operator<(const OnceTag& other) const { return line != other.line ? line < other.line : tag < other.tag; }
    };

    // Owns a listener and keeps it registered while it lives.
    class ListenerHolder {
    public:
        ListenerHolder(Listener* listener, Level level);
        ~ListenerHolder();
        ListenerHolder(const ListenerHolder&) = delete;
        ListenerHolder& operator=(const ListenerHolder&) = delete;

        void Reset(Listener* listener, Level level);
        Listener* Get() const { return m_listener; }

    private:
        void Init();
        void Fin();

        Listener* m_listener;
        Level m_level;
    };

    class TraceManager;

    static void Write(Level level, const std::string& text);
    static void WriteW(Level level, const std::wstring& text);
    // Never null: after the trace is gone at exit, a lock that outlives it.
    static Mutex* GetMutex();
    static void AddListener(Listener* listener, Level minLevel);
    static void RemoveListener(Listener* listener);
    static void ChangeListenerMinLevel(Listener* listener, Level minLevel);
    static Listener* GetDebuggerListener();
    static bool TestOnce(const char* tag, unsigned int line);
    // True when some listener would take a message of this level; false once
    // the trace is gone at exit. Lets a caller skip formatting what nobody reads.
    static bool IsTaken(Level level) noexcept;

    // The message templates: formatting or listener errors never reach the
    // caller; they only print a short notice to standard output.
    template <class... Args>
    static void WriteWarning(const char* format, const Args&... args) noexcept
    {
        WriteFormatted(LEVEL_WARNING, "Trace::WriteWarning( ... ) throws", format, args...);
    }
    template <class... Args>
    static void WriteInfo(const char* format, const Args&... args) noexcept
    {
        WriteFormatted(LEVEL_INFO, "Trace::WriteInfo( ... ) throws", format, args...);
    }
    template <class... Args>
    static void WriteVerbose(const char* format, const Args&... args) noexcept
    {
        WriteFormatted(LEVEL_VERBOSE, "Trace::WriteVerbose( ... ) throws", format, args...);
    }

    // Writes raw text to standard output without a line end.
    static void WriteToStdout(const char* text) noexcept;

private:
    template <class... Args>
    static void WriteFormatted(Level level, const char* failure, const char* format, const Args&... args) noexcept
    {
        try {
            Write(level, Sprintf(format, args...));
        } catch (...) {
            WriteToStdout(failure);
        }
    }
};

} // namespace Nodrik
