#include "Engine/ScriptCipher.h"

#include <cstdint>
#include <vector>

namespace Engine {
namespace {

constexpr std::uint32_t kDelta = 0x9e3779b9;

std::vector<std::uint32_t> ToWords(std::string_view bytes, bool appendLength)
{
    std::size_t count = (bytes.size() + 3) / 4;
    std::vector<std::uint32_t> words(count + (appendLength ? 1 : 0), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        words[i / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << ((i % 4) * 8);
    }
    if (appendLength) {
        words.back() = static_cast<std::uint32_t>(bytes.size());
    }
    return words;
}

std::string ToBytes(const std::vector<std::uint32_t>& words, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((words[i / 4] >> ((i % 4) * 8)) & 0xff);
    }
    return bytes;
}

struct Key {
    std::uint32_t k[4] = {0, 0, 0, 0};

    explicit Key(std::string_view key)
    {
        for (std::size_t i = 0; i < 16 && i < key.size(); ++i) {
            k[i / 4] |= static_cast<std::uint32_t>(static_cast<unsigned char>(key[i])) << ((i % 4) * 8);
        }
    }
    ~Key()
    {
        volatile std::uint32_t* p = k;
        for (int i = 0; i < 4; ++i) p[i] = 0;
    }
};

inline std::uint32_t Mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, std::size_t p, std::uint32_t e,
                        const Key& key)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key.k[(p & 3) ^ e] ^ z));
}

void EncryptWords(std::vector<std::uint32_t>& v, const Key& key)
{
    const std::size_t n = v.size();
    if (n < 2) return;
    std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    std::uint32_t y;
    while (rounds-- > 0) {
        sum += kDelta;
        std::uint32_t e = (sum >> 2) & 3;
        std::size_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += Mx(sum, y, z, p, e, key);
        }
        y = v[0];
        z = v[n - 1] += Mx(sum, y, z, p, e, key);
    }
}

void DecryptWords(std::vector<std::uint32_t>& v, const Key& key)
{
    const std::size_t n = v.size();
    if (n < 2) return;
    std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n);
    std::uint32_t sum = rounds * kDelta;
    std::uint32_t y = v[0];
    std::uint32_t z;
    while (rounds-- > 0) {
        std::uint32_t e = (sum >> 2) & 3;
        std::size_t p;
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= Mx(sum, y, z, p, e, key);
        }
        z = v[n - 1];
        y = v[0] -= Mx(sum, y, z, p, e, key);
        sum -= kDelta;
    }
}

void Wipe(std::string& secret)
{
    volatile char* p = secret.empty() ? nullptr : &secret[0];
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
}

} // namespace

ScriptCipher::ScriptCipher(std::string_view key, std::string_view sign) : m_key(key), m_sign(sign) {}

ScriptCipher::~ScriptCipher()
{
    Wipe(m_key);
}

bool ScriptCipher::IsEncrypted(std::string_view content) const
{
    return !m_sign.empty() && content.size() >= m_sign.size() && content.substr(0, m_sign.size()) == m_sign;
}

std::string ScriptCipher::Encrypt(std::string_view script) const
{
    return m_sign + XxteaEncrypt(script, m_key);
}

std::optional<std::string> ScriptCipher::Decrypt(std::string_view content) const
{
    if (!IsEncrypted(content)) return std::nullopt;
    return XxteaDecrypt(content.substr(m_sign.size()), m_key);
}

std::string ScriptCipher::XxteaEncrypt(std::string_view data, std::string_view key)
{
    if (data.empty()) return std::string();
    std::vector<std::uint32_t> words = ToWords(data, true);
    EncryptWords(words, Key(key));
    return ToBytes(words, words.size() * 4);
}

std::optional<std::string> ScriptCipher::XxteaDecrypt(std::string_view data, std::string_view key)
{
    if (data.empty()) return std::string();
    if (data.size() % 4 != 0 || data.size() < 8) return std::nullopt;
    std::vector<std::uint32_t> words = ToWords(data, false);
    DecryptWords(words, Key(key));
    // The last word holds the byte length, which must end inside the last data word.
    std::size_t capacity = (words.size() - 1) * 4;
    std::size_t length = words.back();
    if (length > capacity || length + 3 < capacity) return std::nullopt;
    return ToBytes(words, length);
}

} // namespace Engine
