#include "Nodrik/ExceptionCatcher.h"

#include "Nodrik/Trace.h"

namespace Nodrik {

void ExceptionCatcherBase::OnCatchNodrikException(const Exception& exception)
{
    {
        Mutex::scoped_lock lock(*Trace::GetMutex());
        Trace::Write(Trace::LEVEL_ERROR, "\nERROR: Catch an Nodrik Exception");
        Trace::WriteInfo("  file: %s, line: %u", exception.GetFile(), exception.GetLine());
        Trace::WriteInfo("  function: %s", exception.GetFunction());
        Trace::WriteInfo("  what: %s", exception.GetText());
    }
    m_caught = true;
}

void ExceptionCatcherBase::OnCatchStdException(const std::exception& exception)
{
    {
        Mutex::scoped_lock lock(*Trace::GetMutex());
        Trace::Write(Trace::LEVEL_ERROR, "\nERROR: Catch a std::exception");
        Trace::WriteInfo("  what: %s", exception.what());
    }
    m_caught = true;
}

void ExceptionCatcherBase::OnCatchUnknown()
{
    {
        Mutex::scoped_lock lock(*Trace::GetMutex());
        Trace::Write(Trace::LEVEL_ERROR, "\nERROR: Catch an unknown exception");
    }
    m_caught = true;
}

} // namespace Nodrik
