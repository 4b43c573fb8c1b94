#pragma once

#include "Nodrik/Types.h"

#include <exception>
#include <string>

namespace Nodrik {

// The error type of the libraries. It carries where it was thrown (line,
// source path, function) and a short text:
//
//   NODRIK_THROW_INVALID_ARGUMENT(127, "Nodrik/src/Nodrik/SharedBuffer", "SharedBuffer");
//   catch (const Nodrik::Exception& e) { e.what(); }  // "File: ..., Line: 127, What: Invalid argument"
//
// The line and path are given by the thrower rather than taken from
// __LINE__/__FILE__: they are part of the reported text and must stay fixed
// when the source moves. Pass __LINE__ where no fixed line is wanted.
class Exception : public std::exception {
public:
    typedef void (*CreateHook)(Exception const&);

    Exception(unsigned int line, const char* file, const char* function, const char* text);
    Exception(unsigned int line, const char* file, const char* function, const std::string& text);
    ~Exception() override;

    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    // "File: %s, Line: %d, What: %s"; rebuilt on every call, so one object
    // must not have what() called from two threads at once.
    const char* what() const noexcept override;

    unsigned int GetLine() const { return m_line; }
    const std::string& GetFile() const { return m_file; }
    const std::string& GetFunction() const { return m_function; }
    const std::string& GetText() const { return m_text; }

    // Installs a hook run by every constructed exception (under the hook's
    // lock; it must not throw). Returns the previous hook; null removes it.
    static CreateHook SetCreateHook(CreateHook hook);

private:
    void RunCreateHook() const;

    Uint32 m_line;
    std::string m_file;
    std::string m_function;
    std::string m_text;
    mutable std::string m_what;
};

// The short texts of the library's exceptions.
namespace ExceptionText {
constexpr const char* INVALID_ARGUMENT = "Invalid argument";
constexpr const char* INVALID_OPERATION = "Invalid operation";
constexpr const char* NOT_REACHED = "Not reached";
constexpr const char* NOT_IMPLEMENTED = "Not implemented";
constexpr const char* FUNCTION_FAILED = "Function failed";
constexpr const char* READ_OUT_OF_RANGE = "Read out of range";
} // namespace ExceptionText

// "Check failed \"<condition>\"".
std::string MakeCheckFailedText(const char* condition);

[[noreturn]] void ThrowException(unsigned int line, const char* file, const char* function, const char* text);
[[noreturn]] void ThrowException(unsigned int line, const char* file, const char* function, const std::string& text);
[[noreturn]] void ThrowCheckFailed(unsigned int line, const char* file, const char* function, const char* condition);

} // namespace Nodrik

#define NODRIK_THROW(line, file, function, text) ::Nodrik::ThrowException((line), (file), (function), (text))
#define NODRIK_THROW_INVALID_ARGUMENT(line, file, function)                                                            \
    NODRIK_THROW(line, file, function, ::Nodrik::ExceptionText::INVALID_ARGUMENT)
#define NODRIK_THROW_INVALID_OPERATION(line, file, function)                                                           \
    NODRIK_THROW(line, file, function, ::Nodrik::ExceptionText::INVALID_OPERATION)
#define NODRIK_THROW_NOT_REACHED(line, file, function)                                                                 \
    NODRIK_THROW(line, file, function, ::Nodrik::ExceptionText::NOT_REACHED)
#define NODRIK_THROW_NOT_IMPLEMENTED(line, file, function)                                                             \
    NODRIK_THROW(line, file, function, ::Nodrik::ExceptionText::NOT_IMPLEMENTED)
#define NODRIK_THROW_FUNCTION_FAILED(line, file, function)                                                             \
    NODRIK_THROW(line, file, function, ::Nodrik::ExceptionText::FUNCTION_FAILED)
#define NODRIK_THROW_READ_OUT_OF_RANGE(line, file, function)                                                           \
    NODRIK_THROW(line, file, function, ::Nodrik::ExceptionText::READ_OUT_OF_RANGE)

// Throws "Check failed \"<condition as written>\"" when the condition is false.
// The condition's spelling is the text, so write it as it must read.
#define NODRIK_CHECK(condition, line, file, function)                                                                  \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            ::Nodrik::ThrowCheckFailed((line), (file), (function), #condition);                                        \
        }                                                                                                              \
    } while (false)
