/*
 * Checks the engine's script encryption against a second XXTEA written here, then the signed file
 * format built on it. The reference is held against a known vector first, since the comparison is
 * worth only as much as the reference. Byte strings are compared as hex, which keeps failure
 * messages readable. With SCRIPT_ENCRYPT_TOOL defined, the command-line tool is run as well and
 * its output is read back through the cipher.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/ScriptCipher.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

// A test key, never the build's.
const std::string kTestKey = "UnitTestScriptKey19";
// The tool is expected to write this sign when it gets no --sign option, so it can't be changed
// here alone.
const std::string kSign = "Brovaldentrisquemarholt";

// The published reference formulation of corrected block TEA (btea: n > 1 encodes
// n words, n < -1 decodes -n words), written out independently of the engine's code.
void ReferenceBtea(std::uint32_t* v, int n, const std::uint32_t key[4])
{
    const std::uint32_t delta = 0x9e3779b9;
    std::uint32_t y, z, sum;
    unsigned p, rounds, e;
// Reads y, z, sum, p and e from the surrounding code, so each use needs y and z set to the right
// and left neighbours of word p beforehand.
#define MX (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)))
    if (n > 1) {
        // Short blocks get more rounds: 2 words give 6 + 26 = 32, 5 words give 6 + 10 = 16, and
        // above 52 words it stays at 6.
        rounds = 6 + 52 / n;
        sum = 0;
        // The words form a ring, so the left neighbour of the first word is the last one.
        z = v[n - 1];
        do {
            sum += delta;
            e = (sum >> 2) & 3;
            for (p = 0; p < static_cast<unsigned>(n - 1); p++) {
                y = v[p + 1];
                z = v[p] += MX;
            }
            y = v[0];
            // The loop has left p at n - 1, which the key index inside MX relies on. The right
            // neighbour is v[0], already changed in this round.
            z = v[n - 1] += MX;
        } while (--rounds);
    } else if (n < -1) {
        n = -n;
        rounds = 6 + 52 / n;
        // Starts at the value the encoding ended with, modulo 2^32, and counts back down from
        // there.
        sum = rounds * delta;
        y = v[0];
        do {
            e = (sum >> 2) & 3;
            // Undoes a round from the last word to the first. Word p was encoded with the new left
            // and the old right neighbour, and in this order the right one is already restored
            // while the left one is still encoded.
            for (p = n - 1; p > 0; p--) {
                z = v[p - 1];
                y = v[p] -= MX;
            }
            z = v[n - 1];
            y = v[0] -= MX;
            sum -= delta;
        } while (--rounds);
    }
#undef MX
}

// The byte convention: little-endian words, the byte length as one more word; the
// key's first 16 bytes, zero-padded.
std::string ReferenceEncrypt(const std::string& data, const std::string& key)
{
    // Rounds up to whole words and adds one for the length: 5 bytes give 2 + 1 = 3 words, so 12
    // bytes of output. Data that is not empty gives at least two words, the fewest ReferenceBtea
    // works on.
    std::vector<std::uint32_t> words((data.size() + 3) / 4 + 1, 0);
    // The cast to an unsigned byte comes first; a negative char widened directly would set the
    // upper bits and spoil its neighbours in the word.
    for (std::size_t i = 0; i < data.size(); ++i) words[i / 4] |= std::uint32_t(std::uint8_t(data[i])) << (8 * (i % 4));
    // Records how many of the padded bytes are real, so that decryption can cut the rest off.
    words.back() = std::uint32_t(data.size());
    std::uint32_t k[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < key.size() && i < 16; ++i)
        k[i / 4] |= std::uint32_t(std::uint8_t(key[i])) << (8 * (i % 4));
    ReferenceBtea(words.data(), int(words.size()), k);
    std::string out(words.size() * 4, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = char(words[i / 4] >> (8 * (i % 4)));
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Unsigned, so that the shift gives 0 to 15 and can be used as an index for bytes of 0x80 and
    // above as well.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(ScriptCipherTest, ReferenceFormulationMatchesThePublishedVector)
{
    // All-zero key and block: the vector published with the corrected block TEA.
    std::uint32_t block[2] = {0, 0};
    const std::uint32_t zeroKey[4] = {0, 0, 0, 0};
    ReferenceBtea(block, 2, zeroKey);
    EXPECT_EQ(0x053704abu, block[0]);
    EXPECT_EQ(0x575d8c80u, block[1]);
    // Decoding in place has to bring back the block as it was before encoding, which checks the
    // second branch too.
    ReferenceBtea(block, -2, zeroKey);
    EXPECT_EQ(0u, block[0]);
    EXPECT_EQ(0u, block[1]);
}

TEST(ScriptCipherTest, EncryptionMatchesTheReferenceAndRoundTrips)
{
    struct Case {
        std::string data;
        std::string key;
    };
    // The binary case passes its length, since a plain literal would end at its first zero byte.
    std::vector<Case> cases = {
        {"a", kTestKey},
        {"abc", kTestKey},
        {"abcd", kTestKey},
        {"print('hello')\n", kTestKey},
        {std::string("\0\x01\xff\0binary", 10), kTestKey},
        {std::string(1000, 'x'), kTestKey},
        {"short key", "k"}, // zero-padded key
        {"no key", ""},
        {"sixteen exactly", "0123456789abcdef"},
        {"long key", "0123456789abcdefIGNORED"}, // only 16 bytes count
    };
    // Covers each remainder modulo 4 and blocks of 2 to 11 words, so the number of rounds varies
    // from 32 down to 10.
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string data;
        // From the fifth byte on (4 * 37 + 11 = 159) values with the top bit set turn up, which a
        // signed char would get wrong.
        for (std::size_t i = 0; i < length; ++i) data += char(i * 37 + 11);
        cases.push_back({data, kTestKey});
    }
    for (const Case& c : cases) {
        std::string encrypted = Engine::ScriptCipher::XxteaEncrypt(c.data, c.key);
        EXPECT_EQ(Hex(ReferenceEncrypt(c.data, c.key)), Hex(encrypted)) << "length " << c.data.size();
        std::optional<std::string> decrypted = Engine::ScriptCipher::XxteaDecrypt(encrypted, c.key);
        // Stops the test on a refusal, because the next line dereferences the optional.
        ASSERT_TRUE(decrypted.has_value()) << "length " << c.data.size();
        EXPECT_EQ(c.data, *decrypted);
    }
    // Keys that agree in their first 16 bytes are the same key.
    EXPECT_EQ(Engine::ScriptCipher::XxteaEncrypt("x", "0123456789abcdefA"),
              Engine::ScriptCipher::XxteaEncrypt("x", "0123456789abcdefB"));
}

TEST(ScriptCipherTest, FixedVectors)
{
    // Computed once from the reference formulation outside this code base.
    EXPECT_EQ("2fce8eec49d476340ba7e011c5075eed", Hex(Engine::ScriptCipher::XxteaEncrypt("return 'hi'", kTestKey)));
    // One byte is padded to one word and the length adds another, hence 8 bytes or 16 hex digits.
    EXPECT_EQ("1496052f81889c55", Hex(Engine::ScriptCipher::XxteaEncrypt("a", "short")));
}

TEST(ScriptCipherTest, DecryptionRefusesDataThatIsNotOurs)
{
    std::string good = Engine::ScriptCipher::XxteaEncrypt("some script text", kTestKey);
    struct Case {
        const char* what;
        std::string data;
        std::string key;
    };
    // The format has no checksum, so a wrong key or a cut at a word boundary can show only in the
    // decoded length and padding. The 16 characters above make 20 bytes: the cuts leave 16, which
    // is still whole words, then 19, then a single word.
    const std::vector<Case> cases = {
        {"wrong key", good, "AnotherKeyOf19Chars"},
        {"cut short", good.substr(0, good.size() - 4), kTestKey},
        {"no multiple of 4", good.substr(0, good.size() - 1), kTestKey},
        {"one word", good.substr(0, 4), kTestKey},
        {"plain text", "plain text, not enc", kTestKey},
    };
    for (const Case& c : cases) EXPECT_FALSE(Engine::ScriptCipher::XxteaDecrypt(c.data, c.key).has_value()) << c.what;
    EXPECT_EQ("", Engine::ScriptCipher::XxteaEncrypt("", kTestKey));
    EXPECT_EQ("", Engine::ScriptCipher::XxteaDecrypt("", kTestKey).value_or("failed"));
}

TEST(ScriptCipherTest, SignMarksEncryptedFiles)
{
    Engine::ScriptCipher cipher(kTestKey, kSign);
    std::string file = cipher.Encrypt("return 1");
    EXPECT_EQ(0, file.compare(0, kSign.size(), kSign));
    EXPECT_TRUE(cipher.IsEncrypted(file));
    // A refusal becomes the text "failed", so it shows up as a plain mismatch instead of an access
    // to an empty optional.
    EXPECT_EQ("return 1", cipher.Decrypt(file).value_or("failed"));

    EXPECT_FALSE(cipher.IsEncrypted("return 1"));
    // One character short of the whole sign.
    EXPECT_FALSE(cipher.IsEncrypted(kSign.substr(0, 22)));
    EXPECT_FALSE(cipher.Decrypt("return 1").has_value());
    EXPECT_FALSE(Engine::ScriptCipher(kTestKey, "").IsEncrypted(file));
    // The sign followed by damaged data.
    EXPECT_FALSE(cipher.Decrypt(kSign + "12345678").has_value());
}

TEST(ScriptCipherTest, BuildSettingsHaveTheirShape)
{
    // The key itself is a secret: only its length is looked at, and never printed.
    const bool keyHas19Characters = Engine::GetBuildScriptKey().size() == 19;
    // The macro gets a bool, so a failure prints only this name and its value.
    EXPECT_TRUE(keyHas19Characters);
    EXPECT_EQ(23u, Engine::GetBuildScriptSign().size());
}

#ifdef SCRIPT_ENCRYPT_TOOL
// Binary mode keeps line ends and other bytes as they are. A file that can't be opened reads as
// empty.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Compiles the source in a Lua state of its own and returns the bytecode, or an empty string if
// that fails. The source is placed between [[ and ]], so it must not contain ]] itself.
std::string CompiledChunk(const std::string& source)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::string code = "return string.dump(loadstring([[" + source + "]]))";
    std::string dump;
    if (luaL_dostring(L, code.c_str()) == 0) {
        std::size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        // Copies by length, as bytecode contains zero bytes, and before lua_close, because the
        // buffer belongs to the state.
        dump.assign(bytes, length);
    }
    lua_close(L);
    return dump;
}

// Returns the tool's exit code, or -1 if it did not exit normally. The arguments reach the shell
// unquoted, so a path with a space would be split. The tool's error output is dropped, since
// several calls are meant to fail.
int RunTool(const std::string& arguments)
{
    std::string command = std::string("\"") + SCRIPT_ENCRYPT_TOOL + "\" " + arguments + " 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScriptCipherTest, EncryptToolWritesWhatTheCipherReads)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("ScriptEncryptTool-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string script = "print('tool')\n";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the tool opens it.
    std::ofstream(dir / "in.lua", std::ios::binary) << script;
    std::ofstream(dir / "damaged.luac", std::ios::binary) << std::string("\x1bLJ\x02", 4);
    const std::string compiled = CompiledChunk("return 'compiled'");
    std::ofstream(dir / "in.luac", std::ios::binary) << compiled;
    ::setenv("SCRIPT_ENCRYPT_TEST_KEY", kTestKey.c_str(), 1);
    ::unsetenv("SCRIPT_ENCRYPT_NO_KEY");
    const std::string in = (dir / "in.lua").string();
    const std::string out = (dir / "out.lua").string();

    // The option names an environment variable, which the child process inherits, so the key
    // itself is not on the command line.
    ASSERT_EQ(0, RunTool("--key-env SCRIPT_ENCRYPT_TEST_KEY " + in + " " + out));
    EXPECT_EQ(script, Engine::ScriptCipher(kTestKey, kSign).Decrypt(ReadAll(out)).value_or("failed"));

    ASSERT_EQ(0, RunTool("--key-env SCRIPT_ENCRYPT_TEST_KEY --sign OTHER " + in + " " + out));
    EXPECT_EQ(script, Engine::ScriptCipher(kTestKey, "OTHER").Decrypt(ReadAll(out)).value_or("failed"));

    // Without --key-env the build's key is used.
    ASSERT_EQ(0, RunTool(in + " " + out));
    EXPECT_EQ(script,
              Engine::ScriptCipher(Engine::GetBuildScriptKey(), kSign).Decrypt(ReadAll(out)).value_or("failed"));

    // A compiled chunk is encrypted as readily; a damaged one is refused.
    ASSERT_EQ(0, RunTool("--key-env SCRIPT_ENCRYPT_TEST_KEY " + (dir / "in.luac").string() + " " + out));
    EXPECT_EQ(compiled, Engine::ScriptCipher(kTestKey, kSign).Decrypt(ReadAll(out)).value_or("failed"));
    // The exit codes tell two kinds of failure apart: 1 for an input file that is damaged or
    // missing, 2 for a call that names an unset key variable or lacks the output path.
    EXPECT_EQ(1, RunTool((dir / "damaged.luac").string() + " " + out));
    EXPECT_EQ(2, RunTool("--key-env SCRIPT_ENCRYPT_NO_KEY " + in + " " + out));
    EXPECT_EQ(1, RunTool((dir / "missing.lua").string() + " " + out));
    EXPECT_EQ(2, RunTool(in));
    fs::remove_all(dir);
}
#endif

} // namespace
