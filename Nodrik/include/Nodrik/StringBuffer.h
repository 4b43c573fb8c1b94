#pragma once

#include "Nodrik/Types.h"

#include <string>

namespace Nodrik {

// A bounded text field over storage its user owns (maxLength + 1 bytes), as
// used by the fixed text fields of protocol records:
//
//   char name[17];
//   StringBuffer field(name, 16);
//   field.Assign(text);   // cut to 16 bytes with a warning when longer
//
// The field never owns or frees the storage; copies refer to the same bytes.
class StringBuffer {
public:
    StringBuffer(char* buffer, Uint32 maxLength);

    // Copies at most maxLength bytes and ends them with a zero byte. A longer
    // text is cut after a warning that gives only the lengths: these fields
    // carry passwords, so the text itself is never traced.
    void Assign(const std::string& text);

    const char* GetBuffer() const { return m_buffer; }
    Uint32 GetLength() const { return m_length; }
    Uint32 GetMaxLength() const { return m_maxLength; }
    std::string ToString() const { return std::string(m_buffer, m_length); }

private:
    char* m_buffer;
    Uint32 m_length;
    Uint32 m_maxLength;
};

} // namespace Nodrik
