#include "Nodrik/File.h"

#include "Nodrik/Exception.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include "Nodrik/Unicode.h"

#include <boost/filesystem.hpp>

namespace Nodrik {

namespace {

const char* const kSourcePath = "Nodrik/src/Nodrik/File";
const char* const kCheckFailedNotFail = "Check failed \"!m_file.fail()\"";

std::ios::openmode InputModeFlags(File::Mode mode)
{
    switch (mode) {
    case File::MODE_READ_TEXT:
        return std::ios::in;
    case File::MODE_READ_BINARY:
        return std::ios::in | std::ios::binary;
    }
    NODRIK_THROW_NOT_REACHED(__LINE__, kSourcePath, "Open");
}

std::ios::openmode OutputModeFlags(File::Mode mode)
{
    switch (mode) {
    case File::MODE_WRITE_TEXT:
        return std::ios::out | std::ios::trunc;
    case File::MODE_WRITE_BINARY:
        return std::ios::out | std::ios::trunc | std::ios::binary;
    case File::MODE_APPEND_TEXT:
        return std::ios::out | std::ios::app;
    }
    NODRIK_THROW_NOT_REACHED(__LINE__, kSourcePath, "Open");
}

std::string NarrowName(const std::wstring& name)
{
    try {
        return NarrowString(name);
    } catch (...) {
        return std::string();
    }
}

} // namespace

// ---- File ----

File::~File() = default;

void File::Fail(const char* operation) const
{
    {
        TraceReport report(TraceReport::FAIL, operation);
        report.VerboseDetail("  fileName: %s", NarrowName(m_fileName));
    }
    NODRIK_THROW_FUNCTION_FAILED(__LINE__, kSourcePath, operation);
}

void File::FailOpen(const std::string& name)
{
    {
        TraceReport report(TraceReport::FAIL, "Open");
        if (boost::filesystem::path(name).has_root_directory()) {
            report.VerboseDetail("  fileName: %s", name);
        } else if (Trace::IsTaken(Trace::LEVEL_VERBOSE)) {
            boost::system::error_code error;
            report.VerboseDetail("  fileName: %s, currentDir: %s", name,
                                 boost::filesystem::current_path(error).string());
        }
    }
    NODRIK_THROW_FUNCTION_FAILED(__LINE__, kSourcePath, "Open");
}

void File::CheckFailed(const char* operation)
{
    NODRIK_THROW(__LINE__, kSourcePath, operation, kCheckFailedNotFail);
}

void File::WarnCloseFailed(const char* destructorName) const
{
    TraceReport report(TraceReport::WARNING, destructorName, "Close file failed");
    report.VerboseDetail("  fileName: %s", NarrowName(m_fileName));
}

// ---- InputFile ----

InputFile::InputFile(const std::string& name, Mode mode)
{
    Open(name, mode);
}

InputFile::InputFile(const std::wstring& name, Mode mode)
{
    Open(name, mode);
}

InputFile::~InputFile()
{
    if (m_file.is_open() && !m_file.rdbuf()->close()) {
        WarnCloseFailed("~InputFile");
    }
}

void InputFile::Open(const std::string& name, Mode mode)
{
    std::ios::openmode flags = InputModeFlags(mode);
    m_file.clear();
    m_file.open(name.c_str(), flags);
    if (!m_file.is_open() || m_file.fail()) {
        FailOpen(name);
    }
    m_fileName = WidenString(name);
}

void InputFile::Open(const std::wstring& name, Mode mode)
{
    Open(NarrowString(name), mode);
}

void InputFile::Read(char* buffer, unsigned int length)
{
    m_file.read(buffer, length);
    if (m_file.fail()) {
        Fail("Read");
    }
}

void InputFile::Read(void* buffer, unsigned int length)
{
    Read(static_cast<char*>(buffer), length);
}

std::string InputFile::ReadLine(char delimiter)
{
    std::string line;
    std::getline(m_file, line, delimiter);
    if (m_file.fail()) {
        if (m_file.eof() && line.empty() && m_file.is_open()) {
            // Nothing left to read: the end of the file, not a failure.
            m_file.clear(std::ios::eofbit);
            return std::string();
        }
        Fail("ReadLine");
    }
    return line;
}

void InputFile::SeekForward(unsigned int count)
{
    m_file.seekg(count, std::ios::cur);
    if (m_file.fail()) {
        CheckFailed("SeekForward");
    }
}

Uint64 InputFile::Tell() const
{
    std::streamoff position = m_file.tellg();
    if (m_file.fail() || position < 0) {
        CheckFailed("Tell");
    }
    return static_cast<Uint64>(position);
}

void InputFile::Close()
{
    if (!m_file.rdbuf()->close()) {
        m_file.setstate(std::ios::failbit);
        Fail("Close");
    }
    m_file.clear();
    m_fileName.clear();
}

// ---- OutputFile ----

OutputFile::OutputFile(const std::string& name, Mode mode)
{
    Open(name, mode);
}

OutputFile::OutputFile(const std::wstring& name, Mode mode)
{
    Open(name, mode);
}

OutputFile::~OutputFile()
{
    if (m_file.is_open() && !m_file.rdbuf()->close()) {
        WarnCloseFailed("~OutputFile");
    }
}

void OutputFile::Open(const std::string& name, Mode mode)
{
    std::ios::openmode flags = OutputModeFlags(mode);
    m_file.clear();
    m_file.open(name.c_str(), flags);
    if (!m_file.is_open() || m_file.fail()) {
        FailOpen(name);
    }
    m_fileName = WidenString(name);
}

void OutputFile::Open(const std::wstring& name, Mode mode)
{
    Open(NarrowString(name), mode);
}

void OutputFile::Write(const char* data, unsigned int length)
{
    m_file.write(data, length);
    if (m_file.fail()) {
        Fail("Write");
    }
}

void OutputFile::Write(const void* data, unsigned int length)
{
    Write(static_cast<const char*>(data), length);
}

void OutputFile::WriteText(const std::string& text)
{
    m_file << text;
    if (m_file.fail()) {
        CheckFailed("WriteText");
    }
}

void OutputFile::WriteLine(const std::string& text)
{
    m_file << text << '\n';
    m_file.flush();
    if (m_file.fail()) {
        CheckFailed("WriteLine");
    }
}

void OutputFile::Flush()
{
    m_file.flush();
    if (m_file.fail()) {
        CheckFailed("Flush");
    }
}

void OutputFile::SeekForward(unsigned int count)
{
    m_file.seekp(count, std::ios::cur);
    if (m_file.fail()) {
        CheckFailed("SeekForward");
    }
}

Uint64 OutputFile::Tell() const
{
    std::streamoff position = m_file.tellp();
    if (m_file.fail() || position < 0) {
        CheckFailed("Tell");
    }
    return static_cast<Uint64>(position);
}

void OutputFile::Close()
{
    if (!m_file.rdbuf()->close()) {
        m_file.setstate(std::ios::failbit);
        Fail("Close");
    }
    m_file.clear();
    m_fileName.clear();
}

} // namespace Nodrik
