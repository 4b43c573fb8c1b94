#pragma once
// Takes typed pieces off a fuzzer's input, front to back; once the bytes run
// out, every piece is zero or empty.
//
//   FuzzInput in(data, size);
//   std::string name = in.TakeString(32);   // up to 32 bytes, length from the input
//   int base = in.TakeIntInRange(2, 36);
//   std::string rest = in.TakeRest();
//
// And a check that stops the process the way a sanitizer does, so a broken
// invariant counts as a crash both under libFuzzer and in the replays.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_at >= m_size; }
    std::uint8_t TakeByte() { return Empty() ? 0 : m_data[m_at++]; }
    bool TakeBool() { return (TakeByte() & 1) != 0; }
    std::uint32_t TakeUint32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(TakeByte()) << (8 * i);
        return value;
    }
    int TakeIntInRange(int low, int high)
    {
        const std::uint32_t span = static_cast<std::uint32_t>(high - low) + 1;
        return low + static_cast<int>(TakeUint32() % span);
    }
    // A length byte (cut to max), then that many bytes.
    std::string TakeString(std::size_t max)
    {
        std::size_t length = TakeByte();
        if (length > max) length = max;
        if (length > m_size - std::min(m_at, m_size)) length = m_size - std::min(m_at, m_size);
        std::string text(reinterpret_cast<const char*>(m_data + m_at), length);
        m_at += length;
        return text;
    }
    std::string TakeRest()
    {
        if (Empty()) return std::string();
        std::string text(reinterpret_cast<const char*>(m_data + m_at), m_size - m_at);
        m_at = m_size;
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition);                    \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
