#pragma once

#include "Nodrik/Types.h"

#include <memory>
#include <string>

namespace Nodrik {

// Windows code-page numbers; GetCodeName gives the converter's name.
enum TextEncodingType : Uint32 {
    TET_SHIFT_JIS = 932,
    TET_GBK = 936,
    TET_BIG5 = 950,
    TET_UTF16LE = 1200,
    TET_UTF32LE = 12000,
    TET_ASCII = 20127,
    TET_UTF8 = 65001,
};

// Throws "Invalid argument" (after a warning) for a value outside the table.
std::string GetCodeName(TextEncodingType type);

// One iconv conversion. Not copyable; one thread at a time.
//
//   TextConverter converter("utf-8", "gbk");
//   std::string utf8 = converter.Apply(gbkBytes);
//
// Invalid input is reported through Trace and the converted prefix is
// returned; an encoding iconv cannot open throws "Invalid operation".
class TextConverter {
public:
    TextConverter(const std::string& toCode, const std::string& fromCode);
    ~TextConverter();

    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;

    std::string Apply(const std::string& input);

    const std::string& GetToCode() const { return m_toCode; }
    const std::string& GetFromCode() const { return m_fromCode; }

private:
    std::string m_toCode;
    std::string m_fromCode;
    void* m_handle;
};

struct TextEncoderImpl;
struct TextDecoderImpl;

// Wide text (UTF-32 code points) to bytes in one encoding. Copies share one
// converter, so a copy is used by the same thread as its original.
class TextEncoder {
public:
    TextEncoder();
    explicit TextEncoder(TextEncodingType type);
    virtual ~TextEncoder();

    std::string Convert(const std::wstring& text) const;
    TextEncodingType Type() const;

private:
    std::shared_ptr<TextEncoderImpl> m_impl;
};

// Bytes in one encoding to wide text. Copies share one converter.
class TextDecoder {
public:
    TextDecoder();
    explicit TextDecoder(TextEncodingType type);
    virtual ~TextDecoder();

    std::wstring Convert(const std::string& text) const;
    TextEncodingType Type() const;

private:
    std::shared_ptr<TextDecoderImpl> m_impl;
};

std::string NarrowString(const std::wstring& text, TextEncodingType type = TET_UTF8);
std::wstring WidenString(const std::string& text, TextEncodingType type = TET_UTF8);

std::string ConvertStringEx(const std::string& text, const std::string& toCode, const std::string& fromCode);

// Bytes to bytes. Big5 tries "cp950" first and "big5//ignore" second; when
// no converter can be opened the result is empty (after a warning). An
// invalid type throws "Invalid argument".
std::string ConvertString(const std::string& text, TextEncodingType to, TextEncodingType from);

std::string ConvertString_BIG5_TO_UTF8(const std::string& text);

} // namespace Nodrik
