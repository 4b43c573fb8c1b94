#include "Nodrik/Exception.h"

#include "Nodrik/Singleton.h"
#include "Nodrik/Sprintf.h"

#include <boost/thread/recursive_mutex.hpp>

namespace Nodrik {

// Holds the create hook of every Exception. Its longevity puts it after
// everything that may still throw during exit.
class ExceptionManager : public Singleton<ExceptionManager, 2147483653u> {
public:
    Exception::CreateHook SetHook(Exception::CreateHook hook)
    {
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        Exception::CreateHook previous = m_hook;
        m_hook = hook;
        return previous;
    }

    void RunHook(const Exception& exception)
    {
        // The hook runs under the lock, so SetCreateHook waits for a running hook.
        boost::recursive_mutex::scoped_lock lock(m_mutex);
        if (m_hook) {
            m_hook(exception);
        }
    }

private:
    friend class Singleton<ExceptionManager, 2147483653u>;
    ExceptionManager() = default;

    Exception::CreateHook m_hook = nullptr;
    boost::recursive_mutex m_mutex;
};

Exception::Exception(unsigned int line, const char* file, const char* function, const char* text)
    : m_line(line), m_file(file ? file : ""), m_function(function ? function : ""), m_text(text ? text : "")
{
    RunCreateHook();
}

Exception::Exception(unsigned int line, const char* file, const char* function, const std::string& text)
    : m_line(line), m_file(file ? file : ""), m_function(function ? function : ""), m_text(text)
{
    RunCreateHook();
}

Exception::~Exception() = default;

void Exception::RunCreateHook() const
{
    // Late in exit the manager may be gone; an exception is still thrown, only unhooked.
    if (ExceptionManager* manager = ExceptionManager::GetInstance()) {
        manager->RunHook(*this);
    }
}

const char* Exception::what() const noexcept
{
    try {
        m_what = Sprintf("File: %s, Line: %d, What: %s", m_file, m_line, m_text);
    } catch (...) {
        m_what = m_text;
    }
    return m_what.c_str();
}

Exception::CreateHook Exception::SetCreateHook(CreateHook hook)
{
    ExceptionManager* manager = ExceptionManager::GetInstance();
    return manager ? manager->SetHook(hook) : nullptr;
}

std::string MakeCheckFailedText(const char* condition)
{
    return std::string("Check failed \"") + (condition ? condition : "") + "\"";
}

void ThrowException(unsigned int line, const char* file, const char* function, const char* text)
{
    throw Exception(line, file, function, text);
}

void ThrowException(unsigned int line, const char* file, const char* function, const std::string& text)
{
    throw Exception(line, file, function, text);
}

void ThrowCheckFailed(unsigned int line, const char* file, const char* function, const char* condition)
{
    throw Exception(line, file, function, MakeCheckFailedText(condition));
}

} // namespace Nodrik
