#include "Nodrik/Unicode.h"

#include "Nodrik/Exception.h"
#include "Nodrik/ExceptionCatcher.h"
#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"

#include <cerrno>
#include <functional>
#include <vector>

#include <iconv.h>

namespace Nodrik {

namespace {

const char* const kSourcePath = "Nodrik/src/Nodrik/Unicode";
const char* const kUtf32 = "utf-32le";
const char* const kBig5 = "cp950";
const char* const kBig5Fallback = "big5//ignore";

iconv_t ToHandle(void* handle)
{
    return static_cast<iconv_t>(handle);
}

std::string HexDump(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string dump;
    dump.reserve(bytes.size() * 3);
    for (std::string::size_type i = 0; i < bytes.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (i != 0) {
            dump += ' ';
        }
        dump += digits[byte >> 4];
        dump += digits[byte & 0x0F];
    }
    return dump;
}

} // namespace

std::string GetCodeName(TextEncodingType type)
{
    switch (type) {
    case TET_SHIFT_JIS:
        return "shift_jis";
    case TET_GBK:
        return "gbk";
    case TET_BIG5:
        return "cp950";
    case TET_UTF16LE:
        return "utf-16le";
    case TET_UTF32LE:
        return "utf-32le";
    case TET_ASCII:
        return "ascii";
    case TET_UTF8:
        return "utf-8";
    }
    TraceReport report(TraceReport::WARNING, "GetCodeName", "Invalid text encoding type");
    report.Detail("  type: %u", static_cast<Uint32>(type));
    NODRIK_THROW_INVALID_ARGUMENT(__LINE__, kSourcePath, "GetCodeName");
}

// ---- TextConverter ----

TextConverter::TextConverter(const std::string& toCode, const std::string& fromCode)
    : m_toCode(toCode), m_fromCode(fromCode), m_handle(nullptr)
{
    iconv_t handle = iconv_open(toCode.c_str(), fromCode.c_str());
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        int error = errno;
        TraceReport report(TraceReport::FAIL, "TextConverter", "Open iconv failed");
        report.Detail("  errno: %d", error);
        report.Detail("  toCode: %s, fromCode: %s", toCode, fromCode);
        NODRIK_THROW_INVALID_OPERATION(__LINE__, kSourcePath, "TextConverter");
    }
    m_handle = handle;
}

TextConverter::~TextConverter()
{
    if (iconv_close(ToHandle(m_handle)) != 0) {
        int error = errno;
        TraceReport report(TraceReport::WARNING, "~TextConverter", "Close iconv failed");
        report.Detail("  errno: %d", error);
    }
}

std::string TextConverter::Apply(const std::string& input)
{
    iconv(ToHandle(m_handle), nullptr, nullptr, nullptr, nullptr);

    // Four output bytes per input byte (and one spare) covers every pair of
    // the supported encodings, UTF-32 from a single-byte encoding included.
    std::vector<char> output((input.size() + 1) * 4, 0);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();

    std::size_t result = iconv(ToHandle(m_handle), &in, &inLeft, &out, &outLeft);
    if (result == static_cast<std::size_t>(-1)) {
        int error = errno;
        TraceReport report(TraceReport::FAIL, "Apply", "iconv convert failed");
        report.Detail("  errno: %d", error);
        report.Detail("  toCode: %s, fromCode: %s", m_toCode, m_fromCode);
        report.Detail("  input: %s", HexDump(input));
    }
    return std::string(output.data(), output.size() - outLeft);
}

// ---- Encoder and decoder ----

struct TextEncoderImpl {
    explicit TextEncoderImpl(TextEncodingType targetType) : converter(GetCodeName(targetType), kUtf32), type(targetType)
    {
    }
    TextConverter converter;
    TextEncodingType type;
};

struct TextDecoderImpl {
    explicit TextDecoderImpl(TextEncodingType sourceType) : converter(kUtf32, GetCodeName(sourceType)), type(sourceType)
    {
    }
    TextConverter converter;
    TextEncodingType type;
};

TextEncoder::TextEncoder() : TextEncoder(TET_UTF8) {}

TextEncoder::TextEncoder(TextEncodingType type) : m_impl(std::make_shared<TextEncoderImpl>(type)) {}

TextEncoder::~TextEncoder() = default;

std::string TextEncoder::Convert(const std::wstring& text) const
{
    std::string bytes;
    bytes.reserve(text.size() * 4);
    for (wchar_t character : text) {
        Uint32 code = static_cast<Uint32>(character);
        bytes += static_cast<char>(code & 0xFF);
        bytes += static_cast<char>((code >> 8) & 0xFF);
        bytes += static_cast<char>((code >> 16) & 0xFF);
        bytes += static_cast<char>((code >> 24) & 0xFF);
    }
    return m_impl->converter.Apply(bytes);
}

TextEncodingType TextEncoder::Type() const
{
    return m_impl->type;
}

TextDecoder::TextDecoder() : TextDecoder(TET_UTF8) {}

TextDecoder::TextDecoder(TextEncodingType type) : m_impl(std::make_shared<TextDecoderImpl>(type)) {}

TextDecoder::~TextDecoder() = default;

std::wstring TextDecoder::Convert(const std::string& text) const
{
    std::string bytes = m_impl->converter.Apply(text);
    std::wstring wide;
    wide.reserve(bytes.size() / 4);
    for (std::string::size_type i = 0; i + 4 <= bytes.size(); i += 4) {
        Uint32 code = static_cast<Uint32>(static_cast<unsigned char>(bytes[i])) |
                      (static_cast<Uint32>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                      (static_cast<Uint32>(static_cast<unsigned char>(bytes[i + 2])) << 16) |
                      (static_cast<Uint32>(static_cast<unsigned char>(bytes[i + 3])) << 24);
        wide += static_cast<wchar_t>(code);
    }
    return wide;
}

TextEncodingType TextDecoder::Type() const
{
    return m_impl->type;
}

// ---- Free functions ----

std::string NarrowString(const std::wstring& text, TextEncodingType type)
{
    return TextEncoder(type).Convert(text);
}

std::wstring WidenString(const std::string& text, TextEncodingType type)
{
    return TextDecoder(type).Convert(text);
}

std::string ConvertStringEx(const std::string& text, const std::string& toCode, const std::string& fromCode)
{
    return TextConverter(toCode, fromCode).Apply(text);
}

std::string ConvertString(const std::string& text, TextEncodingType to, TextEncodingType from)
{
    const std::string toName = GetCodeName(to);
    const std::string fromName = GetCodeName(from);

    auto attempt = [&text](const std::string& toCode, const std::string& fromCode, std::string& result) {
        ExceptionCatcher<std::string> call(&ConvertStringEx, text, toCode, fromCode);
        result = call.GetResult();
        return !call.IsCaught();
    };

    std::string result;
    bool converted;
    if (from == TET_BIG5) {
        converted = attempt(toName, kBig5, result) || attempt(toName, kBig5Fallback, result);
    } else if (to == TET_BIG5) {
        converted = attempt(kBig5, fromName, result) || attempt(kBig5Fallback, fromName, result);
    } else {
        converted = attempt(toName, fromName, result);
    }
    if (!converted) {
        TraceReport(TraceReport::WARNING, "ConvertString",
                    Sprintf("ConvertString to=%s, from=%s failed", toName, fromName));
        return std::string();
    }
    return result;
}

std::string ConvertString_BIG5_TO_UTF8(const std::string& text)
{
    return TextEncoder(TET_UTF8).Convert(TextDecoder(TET_BIG5).Convert(text));
}

} // namespace Nodrik
