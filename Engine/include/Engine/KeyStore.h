#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace Engine {

// The platform key store: protects a short text with a key that this
// installation holds and never exports, and unprotects it again here.
//
//   std::string stored = KeyStore::GetInstance().Protect(password);
//   std::string back;
//   if (KeyStore::GetInstance().Unprotect(stored, back)) ...
//
// On the host the key is 32 random bytes made on first use in a private
// file (mode 0600) of the writable folder; texts are sealed with AES-256-GCM
// under a fresh nonce, so the same text never gives the same stored form
// and a changed stored form does not unprotect. The stored form is Base64
// text. Any thread.
class KeyStore {
public:
    static const char* const KEY_FILE; // ".keystore.key", in the writable folder

    static KeyStore& GetInstance();

    // The protected form; empty when the key could not be made or read.
    std::string Protect(const std::string& text);
    // False (text emptied) for anything this installation did not protect.
    bool Unprotect(const std::string& stored, std::string& text);

    // Forgets the cached key (the writable folder changed).
    void Reset();

private:
    KeyStore() = default;
    // The key of the current writable folder, made when missing.
    bool LoadKey(std::vector<unsigned char>& key);

    std::mutex m_mutex;
    std::string m_keyFolder;
    std::vector<unsigned char> m_key;
};

} // namespace Engine
