#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// Encrypted script files: the sign, then the XXTEA encryption of the script under
// the script key.
//
//   ScriptCipher cipher(key, sign);
//   std::string file = cipher.Encrypt(source);               // what the build tool writes
//   if (cipher.IsEncrypted(file)) text = cipher.Decrypt(file);  // what the loader reads
//
// XXTEA as in the widely used public C implementation: the data as little-endian
// 32-bit words (zero-padded) with the byte length as one more word at the end; the
// key's first 16 bytes as four little-endian words, zero-padded when shorter.
//
// The key is a secret: nothing here writes it anywhere, and a cipher wipes its copy
// when destroyed. Copying is allowed (copies hold their own copy of the key).
class ScriptCipher {
public:
    ScriptCipher(std::string_view key, std::string_view sign);
    ScriptCipher(const ScriptCipher& other) = default;
    ScriptCipher& operator=(const ScriptCipher& other) = default;
    ~ScriptCipher();

    const std::string& GetSign() const { return m_sign; }

    // Whether content begins with the sign (never, for an empty sign).
    bool IsEncrypted(std::string_view content) const;
    // The sign followed by the encrypted script.
    std::string Encrypt(std::string_view script) const;
    // The script inside content (which must begin with the sign); no value when the
    // rest is no XXTEA data of this key.
    std::optional<std::string> Decrypt(std::string_view content) const;

    // The bare algorithm. Empty data encrypts to empty data. Decryption answers no
    // value for a length that is no multiple of 4 or below 8 bytes, and for a stored
    // byte length that does not fit the data (a wrong key, damaged data).
    static std::string XxteaEncrypt(std::string_view data, std::string_view key);
    static std::optional<std::string> XxteaDecrypt(std::string_view data, std::string_view key);

private:
    std::string m_key;
    std::string m_sign;
};

// The script key and sign of this build (CMake cache variables ENGINE_SCRIPT_KEY and
// ENGINE_SCRIPT_SIGN). The key is a secret: never trace or print it.
std::string GetBuildScriptKey();
std::string GetBuildScriptSign();

} // namespace Engine
