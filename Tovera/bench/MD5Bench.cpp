// CMD5Checksum against OpenSSL's MD5 on the same bytes in the same run: a 1 MB and a
// 64 MB buffer, and a 64 MB file hashed through the file API on our side and read in
// large pieces on OpenSSL's. Every digest is compared; the ratios printed at the end
// are throughputs (ours / OpenSSL's; 1 means as fast).

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Tovera/utils/MD5Checksum.h"

namespace {

using Tovera::CMD5Checksum;

const size_t kSmall = 1u << 20;
const size_t kLarge = 64u << 20;

// Fills a buffer on the first request for a size and returns the same one afterwards. References
// stay valid when another size is added, since a std::map does not move its elements.
const std::vector<uint8_t>& Bytes(size_t size)
{
    static std::map<size_t, std::vector<uint8_t>> buffers;
    std::vector<uint8_t>& bytes = buffers[size];
    if (bytes.empty()) {
        bytes.resize(size);
        // A xorshift generator with a fixed start value gives the same bytes on every run. The
        // start must not be zero, as zero would stay zero under these shifts.
        uint32_t x = 2463534242u;
        for (uint8_t& b : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = uint8_t(x);
        }
    }
    return bytes;
}

// Writes the high half of each byte first, in lowercase, so 0xA7 gives "a7" and the text can be
// compared directly with what CMD5Checksum returns.
std::string Hex(const unsigned char* digest, unsigned length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

// OpenSSL's digest of what update feeds it.
template <class Feed>
std::string OpenSslMd5(Feed feed)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    // Feed receives a callback it may call as often as it likes, so one function serves both a
    // whole buffer and a file read in pieces.
    feed([context](const void* data, size_t size) { EVP_DigestUpdate(context, data, size); });
    // Large enough for any OpenSSL digest; length receives the real size, 16 bytes for MD5.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    return Hex(digest, length);
}

std::string OursOf(const std::vector<uint8_t>& bytes)
{
    CMD5Checksum md5;
    md5.Update(bytes.data(), bytes.size());
    return md5.Final();
}

std::string TheirsOf(const std::vector<uint8_t>& bytes)
{
    return OpenSslMd5([&bytes](auto update) { update(bytes.data(), bytes.size()); });
}

// The 64 MB file, written once and removed at exit.
struct LargeFile {
    LargeFile()
    {
        // The process id keeps two runs at the same time from sharing a file.
        path = "/tmp/md5bench-" + std::to_string(getpid()) + ".bin";
        const std::vector<uint8_t>& bytes = Bytes(kLarge);
        FILE* file = std::fopen(path.c_str(), "wb");
        written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file) {
            // Closing flushes buffered data and can still fail, so it counts towards success. It
            // stands first in the condition so that the file is closed even after a short write.
            written = std::fclose(file) == 0 && written;
        }
    }
    ~LargeFile() { std::remove(path.c_str()); }
    std::string path;
    bool written = false;
};

const LargeFile& GetLargeFile()
{
    // Created on the first call, so a run with only the buffer benchmarks never writes the file.
    static LargeFile file;
    return file;
}

std::string TheirsOfFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return std::string();
    }
    std::vector<char> piece(1u << 20);
    std::string hex = OpenSslMd5([&](auto update) {
        size_t got;
        while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
            update(piece.data(), got);
        }
    });
    std::fclose(file);
    return hex;
}

template <class Digest>
void RunBuffer(benchmark::State& state, Digest digest)
{
    const std::vector<uint8_t>& bytes = Bytes(size_t(state.range(0)));
    // The digests are compared before the timed loop, so the check does not count towards the
    // measured time.
    if (OursOf(bytes) != TheirsOf(bytes)) {
        state.SkipWithError("the digests differ");
        return;
    }
    for (auto _ : state) {
        // Keeps the compiler from dropping a digest whose result is otherwise unused.
        benchmark::DoNotOptimize(digest(bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_OursBuffer(benchmark::State& state)
{
    RunBuffer(state, OursOf);
}

void BM_OpenSslBuffer(benchmark::State& state)
{
    RunBuffer(state, TheirsOf);
}

template <class Digest>
void RunFile(benchmark::State& state, Digest digest)
{
    const LargeFile& file = GetLargeFile();
    if (!file.written) {
        state.SkipWithError("cannot write the file");
        return;
    }
    std::string ours = CMD5Checksum::GetMD5(file.path);
    // An empty digest is refused first, because TheirsOfFile returns an empty string when it
    // cannot open the file, and two failures would otherwise look like a match. The buffer's
    // digest then shows that the file holds the intended bytes.
    if (ours.empty() || ours != TheirsOfFile(file.path) || ours != OursOf(Bytes(kLarge))) {
        state.SkipWithError("the digests differ");
        return;
    }
    // The comparison above has already read the file in full, so neither file benchmark times its
    // very first read.
    for (auto _ : state) {
        benchmark::DoNotOptimize(digest(file.path));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLarge));
}

void BM_OursFile(benchmark::State& state)
{
    RunFile(state, [](const std::string& path) { return CMD5Checksum::GetMD5(path); });
}

void BM_OpenSslFile(benchmark::State& state)
{
    RunFile(state, TheirsOfFile);
}

// The argument becomes part of the reported name, as in "BM_OursBuffer/1048576". PrintRatios looks
// times up by these names, so a renamed benchmark or a changed size drops out of the ratios
// without an error.
BENCHMARK(BM_OursBuffer)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslBuffer)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslFile)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration to print the pairs' ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Averages and other summary rows are left out, as are failed runs. With repetitions,
            // the last one replaces those before it.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        // The usual console table still has to be printed by the base class.
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        const std::string small = std::to_string(kSmall);
        const std::string large = std::to_string(kLarge);
        const std::string pairs[][3] = {
            {"1 MB buffer", "BM_OursBuffer/" + small, "BM_OpenSslBuffer/" + small},
            {"64 MB buffer", "BM_OursBuffer/" + large, "BM_OpenSslBuffer/" + large},
            {"64 MB file", "BM_OursFile", "BM_OpenSslFile"},
        };
        std::printf("\nCMD5Checksum / OpenSSL MD5 (throughput ratio, higher is faster):\n");
        for (const auto& pair : pairs) {
            auto ours = m_times.find(pair[1]);
            auto theirs = m_times.find(pair[2]);
            // A pair is skipped when either side has no time, for example because a filter left it
            // out; the last test prevents a division by zero.
            if (ours != m_times.end() && theirs != m_times.end() && ours->second > 0) {
                // Throughput is the inverse of time, so their time is divided by ours: 2 ms for
                // ours and 3 ms for theirs print 1.50. Both sides of a pair use the same time
                // unit.
                std::printf("  %-14s %.2f\n", pair[0].c_str(), theirs->second / ours->second);
            }
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever is left is a mistake on the command
    // line.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, since the times are gathered by ReportRuns while the benchmarks
    // execute.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
