// Start to lobby over loopback: the host and the local test platform as two
// processes, the time from starting the host to the lobby's theme list, cold
// (fresh writable folder: settings, patch download, guest registration) and
// warm (the same folder again: the patch and the identity are kept). Frames
// run back to back (--no-wait), so the frame interval's waits are not in the
// figures. Also the host's peak resident memory over the whole road.
//
//   build/normal/Host/Host_RoadBench [--runs N] [--smoke]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Run {
    bool ok = false;
    double toLobbyMs = 0;
    long peakKb = 0;
};

long PeakKb(const fs::path& data)
{
    std::ifstream in(data / "platform.log");
    std::string key;
    long value = 0;
    while (in >> key >> value) {
        if (key == "command-peak-rss-kb") return value;
    }
    return 0;
}

Run RoadOnce(const fs::path& root, const fs::path& writable, int index)
{
    const fs::path data = root / ("platform-" + std::to_string(index));
    const std::string command = std::string("\"") + LOCAL_PLATFORM + "\" --data \"" + data.string() + "\" -- \"" +
                                HOST_PROGRAM + "\" --resources \"" + SAMPLE_APP + "\" --writable \"" +
                                writable.string() + "\" --platform \"" + (data / "platform.ini").string() +
                                "\" --no-wait --seconds 60 2>&1";
    Run run;
    auto start = std::chrono::steady_clock::now();
    FILE* out = popen(command.c_str(), "r");
    if (!out) return run;
    char line[4096];
    bool lobby = false;
    bool ended = false;
    while (std::fgets(line, sizeof(line), out)) {
        // The platform is up and the host starts now.
        if (std::strncmp(line, "local platform: web", 19) == 0) start = std::chrono::steady_clock::now();
        if (!lobby && std::strstr(line, "[road] lobby: themes")) {
            lobby = true;
            run.toLobbyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        if (std::strstr(line, "[road] end:")) ended = true;
    }
    const int status = pclose(out);
    run.ok = lobby && ended && status == 0;
    run.peakKb = PeakKb(data);
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) runs = 1;
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    }
    const fs::path root = fs::temp_directory_path() / ("orvantix-road-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    std::vector<double> cold;
    std::vector<double> warm;
    long peakKb = 0;
    int index = 0;
    for (int pair = 0; pair < runs; ++pair) {
        const fs::path writable = root / ("writable-" + std::to_string(pair));
        const Run first = RoadOnce(root, writable, ++index);
        const Run second = RoadOnce(root, writable, ++index);
        if (!first.ok || !second.ok) {
            std::fprintf(stderr, "RoadBench: a road did not run whole (pair %d)\n", pair);
            fs::remove_all(root);
            return 1;
        }
        cold.push_back(first.toLobbyMs);
        warm.push_back(second.toLobbyMs);
        peakKb = std::max({peakKb, first.peakKb, second.peakKb});
    }
    fs::remove_all(root);
    const double coldMs = Median(cold);
    const double warmMs = Median(warm);
    std::printf("start to lobby over loopback, median of %d, frames back to back:\n", runs);
    std::printf("  cold (settings, patch download, guest registration): %8.1f ms\n", coldMs);
    std::printf("  warm (patch and identity kept):                      %8.1f ms\n", warmMs);
    std::printf("  warm / cold: %.2f\n", coldMs > 0 ? warmMs / coldMs : 0.0);
    std::printf("  host peak resident memory over the road: %.1f MiB\n", peakKb / 1024.0);
    return 0;
}
