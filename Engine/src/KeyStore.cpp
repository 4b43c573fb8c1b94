#include "Engine/KeyStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "Engine/FileUtils.h"
#include "Nodrik/Base64.h"
#include "Nodrik/MemoryReader.h"
#include "Nodrik/MemoryWriter.h"

namespace Engine {

namespace {

constexpr unsigned char kFormVersion = 1;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Longer stored texts are no password of ours.
constexpr std::size_t kMaxSealedSize = 4096;

typedef std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> CipherContext;

bool ReadWhole(int fd, unsigned char* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, out + done, size - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    unsigned char extra;
    return ::read(fd, &extra, 1) == 0;
}

bool WriteWhole(int fd, const unsigned char* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the key file, which must be ours alone; false when it is missing,
// of the wrong size or readable by others.
bool ReadKeyFile(const std::string& path, std::vector<unsigned char>& key)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) == 0;
    std::vector<unsigned char> bytes(kKeySize);
    ok = ok && ReadWhole(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (ok) {
        key.swap(bytes);
    }
    return ok;
}

// Makes a new key file; O_EXCL so that two makers never both win.
bool CreateKeyFile(const std::string& path, std::vector<unsigned char>& key)
{
    std::vector<unsigned char> bytes(kKeySize);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return false;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && WriteWhole(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        return false;
    }
    key.swap(bytes);
    return true;
}

} // namespace

const char* const KeyStore::KEY_FILE = ".keystore.key";

KeyStore& KeyStore::GetInstance()
{
    static KeyStore instance;
    return instance;
}

void KeyStore::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keyFolder.clear();
    m_key.clear();
}

bool KeyStore::LoadKey(std::vector<unsigned char>& key)
{
    const std::string folder = FileUtils::GetInstance().GetWritablePath();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_key.empty() || folder != m_keyFolder) {
        m_key.clear();
        const std::string path = folder + KEY_FILE;
        if (!ReadKeyFile(path, m_key) && !CreateKeyFile(path, m_key) && !ReadKeyFile(path, m_key)) {
            return false;
        }
        m_keyFolder = folder;
    }
    key = m_key;
    return true;
}

std::string KeyStore::Protect(const std::string& text)
{
    std::vector<unsigned char> key;
    if (text.size() > kMaxSealedSize || !LoadKey(key)) {
        return std::string();
    }
    unsigned char nonce[kNonceSize];
    if (RAND_bytes(nonce, sizeof(nonce)) != 1) {
        return std::string();
    }
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::vector<unsigned char> sealed(text.size() + kTagSize);
    int length = 0;
    int finalLength = 0;
    unsigned char tag[kTagSize];
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), sealed.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), sealed.data() + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1) {
        return std::string();
    }
    const std::size_t sealedSize = static_cast<std::size_t>(length + finalLength);
    std::vector<unsigned char> form(1 + kNonceSize + sealedSize + kTagSize);
    Nodrik::MemoryWriter writer(form.data(), static_cast<Nodrik::Uint32>(form.size()));
    writer.WriteUint8(kFormVersion);
    writer.Write(nonce, kNonceSize);
    writer.Write(sealed.data(), static_cast<Nodrik::Uint32>(sealedSize));
    writer.Write(tag, kTagSize);
    return Nodrik::Base64Encode(form.data(), static_cast<Nodrik::Uint32>(form.size()));
}

bool KeyStore::Unprotect(const std::string& stored, std::string& text)
{
    text.clear();
    std::string bytes;
    try {
        bytes = Nodrik::Base64Decode(stored);
    } catch (const std::exception&) {
        return false;
    }
    if (bytes.size() < 1 + kNonceSize + kTagSize || bytes.size() > 1 + kNonceSize + kMaxSealedSize + kTagSize) {
        return false;
    }
    Nodrik::MemoryReader reader(bytes.data(), static_cast<Nodrik::Uint32>(bytes.size()));
    unsigned char nonce[kNonceSize];
    unsigned char tag[kTagSize];
    std::vector<unsigned char> sealed;
    try {
        if (reader.ReadUint8() != kFormVersion) {
            return false;
        }
        reader.Read(nonce, kNonceSize);
        sealed.resize(reader.GetRemainingSize() - kTagSize);
        reader.Read(sealed.data(), static_cast<Nodrik::Uint32>(sealed.size()));
        reader.Read(tag, kTagSize);
    } catch (const std::exception&) {
        return false;
    }
    std::vector<unsigned char> key;
    if (!LoadKey(key)) {
        return false;
    }
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::vector<unsigned char> plain(sealed.size() + 1);
    int length = 0;
    int finalLength = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(context.get(), plain.data(), &length, sealed.data(), static_cast<int>(sealed.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plain.data() + length, &finalLength) != 1) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(plain.data()), static_cast<std::size_t>(length + finalLength));
    return true;
}

} // namespace Engine
