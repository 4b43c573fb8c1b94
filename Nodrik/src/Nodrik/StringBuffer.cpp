/*
 * Wraps a caller's char buffer and tracks the length of the text in it.
 */
#include "Nodrik/StringBuffer.h"

#include "Nodrik/Trace.h"
#include "Nodrik/TraceReport.h"
#include <cstring>

namespace Nodrik {

StringBuffer::StringBuffer(char* buffer, Uint32 maxLength)
    : m_buffer(buffer), m_length(static_cast<Uint32>(::strnlen(buffer, maxLength))), m_maxLength(maxLength)
{
}

void StringBuffer::Assign(const std::string& text)
{
    Uint32 length = static_cast<Uint32>(text.size());
    // Text that is too long is reported and cut, not refused: with m_maxLength 8, a 10-byte text
    // keeps its first 8 bytes.
    if (text.size() > m_maxLength) {
        TraceReport report(TraceReport::WARNING, "Assign", "String length overrun the buffer size");
        report.VerboseDetail("  length: %u, maxLength: %u", static_cast<unsigned int>(text.size()), m_maxLength);
        length = m_maxLength;
    }
    std::memcpy(m_buffer, text.data(), length);
    m_buffer[length] = '\0';
    m_length = length;
}

} // namespace Nodrik
