#pragma once

#include "Nodrik/Types.h"

#include <fstream>
#include <string>

namespace Nodrik {

// Checked file streams: every failure is reported through Trace and thrown
// as an Exception, so callers need no stream-state tests.
//
//   InputFile in("settings.ini", File::MODE_READ_TEXT);
//   while (!in.IsEof()) { Handle(in.ReadLine('\n')); }
//
// Neither class is copyable; one object belongs to one thread at a time.
class File {
public:
    typedef Uint32 Mode;
    static constexpr Mode MODE_READ = 1;
    static constexpr Mode MODE_WRITE = 2;
    static constexpr Mode MODE_TEXT = 4;
    static constexpr Mode MODE_BINARY = 8;
    static constexpr Mode MODE_APPEND = 16;
    // The accepted combinations.
    static constexpr Mode MODE_READ_TEXT = MODE_READ | MODE_TEXT;                  // 5
    static constexpr Mode MODE_READ_BINARY = MODE_READ | MODE_BINARY;              // 9
    static constexpr Mode MODE_WRITE_TEXT = MODE_WRITE | MODE_TEXT;                // 6, truncates
    static constexpr Mode MODE_WRITE_BINARY = MODE_WRITE | MODE_BINARY;            // 10, truncates
    static constexpr Mode MODE_APPEND_TEXT = MODE_WRITE | MODE_TEXT | MODE_APPEND; // 22

    File() = default;
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The name of the open file; empty when none is open.
    const std::wstring& GetFileName() const { return m_fileName; }

protected:
    // "FAIL: %s" and "  fileName: %s" under the trace mutex, then "Function failed".
    [[noreturn]] void Fail(const char* operation) const;
    [[noreturn]] static void FailOpen(const std::string& name);
    [[noreturn]] static void CheckFailed(const char* operation);
    void WarnCloseFailed(const char* destructorName) const;

    std::wstring m_fileName;
};

class InputFile : public File {
public:
    InputFile() = default;
    InputFile(const std::string& name, Mode mode);
    InputFile(const std::wstring& name, Mode mode);
    ~InputFile() override;

    void Open(const std::string& name, Mode mode);
    void Open(const std::wstring& name, Mode mode);

    // Reads exactly length bytes.
    void Read(char* buffer, unsigned int length);
    void Read(void* buffer, unsigned int length);
    // The next line without its delimiter; empty at the end of the file.
    std::string ReadLine(char delimiter);
    void SeekForward(unsigned int count);
    Uint64 Tell() const;
    // Only on an open file.
    void Close();

    bool IsOpen() const { return m_file.is_open(); }
    bool IsEof() const { return m_file.eof(); }

private:
    mutable std::ifstream m_file;
};

class OutputFile : public File {
public:
    OutputFile() = default;
    OutputFile(const std::string& name, Mode mode);
    OutputFile(const std::wstring& name, Mode mode);
    ~OutputFile() override;

    void Open(const std::string& name, Mode mode);
    void Open(const std::wstring& name, Mode mode);

    void Write(const char* data, unsigned int length);
    void Write(const void* data, unsigned int length);
    void WriteText(const std::string& text);
    // The text, a line end and a flush.
    void WriteLine(const std::string& text);
    void Flush();
    void SeekForward(unsigned int count);
    Uint64 Tell() const;
    void Close();

    bool IsOpen() const { return m_file.is_open(); }

private:
    mutable std::ofstream m_file;
};

} // namespace Nodrik
