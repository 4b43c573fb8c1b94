#include "Nodrik/Logger.h"

#include "Nodrik/Sprintf.h"

#include <boost/filesystem.hpp>

#include <ctime>
#include <vector>

namespace Nodrik {

namespace {

std::tm LocalTimeNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    return local;
}

// The file name key under which two spellings of one file meet.
std::string CanonicalPath(const std::string& fileName)
{
    boost::system::error_code error;
    boost::filesystem::path path = boost::filesystem::absolute(fileName);
    boost::filesystem::path parent = boost::filesystem::weakly_canonical(path.parent_path(), error);
    return error ? path.lexically_normal().string() : (parent / path.filename()).string();
}

} // namespace

// ---- LoggerImpl ----

std::string LoggerImpl::MakeFileName(const std::string& logName, const std::tm& localTime)
{
    // Only a dot in the last path component starts the extension, so a
    // folder such as "logs.d/cmd" is kept whole.
    std::string::size_type slash = logName.find_last_of('/');
    std::string::size_type dot = logName.find_last_of('.');
    std::string base = logName;
    std::string extension = ".log";
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        base = logName.substr(0, dot);
        extension = logName.substr(dot);
    }
    const std::string stamp =
        Sprintf("%02u%02u%02u-%02u%02u%02u", static_cast<unsigned>(localTime.tm_year % 100),
                static_cast<unsigned>(localTime.tm_mon + 1), static_cast<unsigned>(localTime.tm_mday),
                static_cast<unsigned>(localTime.tm_hour), static_cast<unsigned>(localTime.tm_min),
                static_cast<unsigned>(localTime.tm_sec));
    return base + "_" + stamp + extension;
}

LoggerImpl::LoggerImpl(const std::string& logName) : LoggerImpl(logName, LocalTimeNow()) {}

LoggerImpl::LoggerImpl(const std::string& logName, const std::tm& localTime)
    : OutputFile(MakeFileName(logName, localTime), MODE_WRITE_TEXT)
{
}

// ---- Logger ----

Logger::Logger()
{
    if (LoggerManager* manager = LoggerManager::GetInstance()) {
        manager->Register(this);
    }
}

Logger::Logger(const std::string& name) : Logger()
{
    OpenFile(name);
}

Logger::~Logger()
{
    // Late at exit the manager may be gone; there is nothing to unregister from.
    if (LoggerManager* manager = LoggerManager::GetExistingInstance()) {
        manager->Unregister(this);
    }
}

void Logger::OpenFile(const std::string& name)
{
    if (LoggerManager* manager = LoggerManager::GetInstance()) {
        Relink(manager->OpenLogger(this, name));
    }
}

void Logger::Link(const std::string& name)
{
    if (LoggerManager* manager = LoggerManager::GetInstance()) {
        if (std::shared_ptr<LoggerImpl> file = manager->Link(this, name)) {
            Relink(file);
        }
    }
}

void Logger::Relink(std::shared_ptr<LoggerImpl> file)
{
    if (!file) {
        return;
    }
    m_file = std::move(file);
    m_enabled.store(true, std::memory_order_release);
}

void Logger::Write(const std::string& text) const
{
    if (!IsEnabled()) {
        return;
    }
    std::shared_ptr<LoggerImpl> file = m_file.Get();
    if (!file) {
        return;
    }
    std::tm now = LocalTimeNow();
    const std::string line = Sprintf("[%s] %s", Sprintf("%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec), text);
    Mutex::scoped_lock lock(file->GetMutex());
    file->WriteLine(line);
}

// ---- LoggerManager ----

void LoggerManager::Register(Logger* logger)
{
    Mutex::scoped_lock lock(m_mutex);
    m_loggers[logger] = LoggerEntry();
}

void LoggerManager::Unregister(Logger* logger)
{
    Mutex::scoped_lock lock(m_mutex);
    m_loggers.erase(logger);
}

std::shared_ptr<LoggerImpl> LoggerManager::Link(Logger* logger, const std::string& name)
{
    Mutex::scoped_lock lock(m_mutex);
    m_loggers[logger].name = name;
    auto open = m_files.find(name);
    return open == m_files.end() ? std::shared_ptr<LoggerImpl>() : open->second;
}

std::shared_ptr<LoggerImpl> LoggerManager::OpenLogger(Logger* logger, const std::string& name)
{
    Mutex::scoped_lock lock(m_mutex);
    auto open = m_files.find(name);
    if (open != m_files.end()) {
        return open->second;
    }

    const std::tm now = LocalTimeNow();
    const std::string path = CanonicalPath(LoggerImpl::MakeFileName(name, now));
    std::shared_ptr<LoggerImpl> file;
    auto samePath = m_filesByPath.find(path);
    if (samePath != m_filesByPath.end()) {
        file = samePath->second;
    } else {
        file = std::make_shared<LoggerImpl>(name, now);
        m_filesByPath[path] = file;
    }

    m_loggers[logger].name = name;
    for (auto& entry : m_loggers) {
        if (entry.second.name == name) {
            entry.first->Relink(file);
        }
    }
    m_files[name] = file;
    return file;
}

} // namespace Nodrik
