#pragma once

#include "Nodrik/File.h"
#include "Nodrik/Memory.h"
#include "Nodrik/Mutex.h"
#include "Nodrik/Singleton.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>

namespace Nodrik {

// One open log file, shared by every logger of its name.
class LoggerImpl : public OutputFile {
public:
    // Opens "<base>_<yymmdd-hhmmss><extension>" (".log" when the name has none).
    explicit LoggerImpl(const std::string& logName);
    // The same with the stamp of a given local time.
    LoggerImpl(const std::string& logName, const std::tm& localTime);

    Mutex& GetMutex() { return m_mutex; }

    // The file name for a log name at a given local time.
    static std::string MakeFileName(const std::string& logName, const std::tm& localTime);

private:
    Mutex m_mutex;
};

// Writes time-stamped lines ("[hh:mm:ss] text") to a log file that several
// loggers may share by name. A logger stays silent until it is bound:
//
//   Logger commands;                 // silent
//   commands.Link("cmd");            // bound once anyone opens "cmd"
//   Logger("cmd").Write("opened");   // opens cmd_261221-001122.log
//
// Write may run on any thread, also while another thread binds the logger.
class Logger {
public:
    Logger();
    explicit Logger(const std::string& name);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void OpenFile(const std::string& name);
    void Link(const std::string& name);
    void Relink(std::shared_ptr<LoggerImpl> file);
    void Write(const std::string& text) const;

    bool IsEnabled() const { return m_enabled.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_enabled{false};
    InterlockedSharedPtr<LoggerImpl> m_file;
};

// Knows every logger and every open log file. Log files stay open until
// the manager goes at exit.
class LoggerManager : public Singleton<LoggerManager, 2147483648u> {
public:
    struct LoggerEntry {
        std::string name; // the log name the logger asked for
    };

    void Register(Logger* logger);
    void Unregister(Logger* logger);
    // Records the log name; returns the open file of that name, or null.
    std::shared_ptr<LoggerImpl> Link(Logger* logger, const std::string& name);
    std::shared_ptr<LoggerImpl> OpenLogger(Logger* logger, const std::string& name);

private:
    friend class Singleton<LoggerManager, 2147483648u>;
    LoggerManager() = default;
    ~LoggerManager() = default;

    Mutex m_mutex;
    std::unordered_map<Logger*, LoggerEntry> m_loggers;
    std::unordered_map<std::string, std::shared_ptr<LoggerImpl>> m_files;
    // By file path: two log names that come out as one file name share it
    // rather than truncating each other.
    std::unordered_map<std::string, std::shared_ptr<LoggerImpl>> m_filesByPath;
};

} // namespace Nodrik
