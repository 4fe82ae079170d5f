// Measures LoadThreatDatabase on a generated database of 50,000 threats and
// compares it with the floor: reading and unscrambling the same file alone.
//
//   wine bench_load_database.exe [threats] [rounds]

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/ThreatDatabase.h"
#include "platform/Text.h"

namespace {

std::string GenerateDocument(int threats) {
    std::string doc = "<?xml version=\"1.0\"?>\r\n<NA>\r\n";
    for (int i = 0; i < threats; ++i) {
        doc += platform::Format(
            "  <SW NAME=\"Bench Threat %d &amp; Co\">\n"
            "    <DIRECTORIES><DIR NAME=\"bt%ddir\" PATH=\"PFDir\\bt%ddir\"/></DIRECTORIES>\n"
            "    <FILES>\n"
            "      <FILE NAME=\"bt%d.dll\" PATH=\"Sys32Dir\\bt%d.dll\"/>\n"
            "      <FILE NAME=\"bt%d.exe\" PATH=\"WinDir\\bt%d.exe\"></FILE>\n"
            "    </FILES>\n"
            "    <COOKIES><COOKIE NAME=\"bt%dtrack\"/></COOKIES>\n"
            "    <REGISTRY>\n"
            "      <KEYS><REGKEY MAIN=\"HKEY_LOCAL_MACHINE\" SUB=\"Software\" VALUE=\"BenchThreat%d\"/></KEYS>\n"
            "      <VALUES><REGVALUE MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\\Microsoft\\Windows\\CurrentVersion\\Run\" VALUE=\"bt%d\"/></VALUES>\n"
            "    </REGISTRY>\n"
            "  </SW>\n",
            i, i, i, i, i, i, i, i, i, i);
    }
    doc += "</NA>\r\n";
    return doc;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <class Work>
double MedianMs(int rounds, Work work) {
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        LARGE_INTEGER start, stop;
        ::QueryPerformanceCounter(&start);
        work();
        ::QueryPerformanceCounter(&stop);
        times.push_back(Milliseconds(start, stop));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int threats = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;

    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    const std::string path = std::string(temp) + "vorlund-bench.db";
    std::string bytes = GenerateDocument(threats);
    ScrambleBytes(bytes);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 1;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    int count = 0;
    std::size_t records = 0;
    const double load = MedianMs(rounds, [&] {
        CThreatList list;
        count = LoadThreatDatabase(path, list);
        records = list.Count();
    });
    const double floor = MedianMs(rounds, [&] {
        std::string raw;
        ReadWholeFile(path, raw);
        ScrambleBytes(raw);
    });
    if (!std::getenv("VORLUND_BENCH_KEEP")) ::DeleteFileA(path.c_str());

    std::printf("database: %d threats, %zu records, %d items, %.1f MB\n", threats, records, count,
                static_cast<double>(bytes.size()) / (1024.0 * 1024.0));
    std::printf("load (median of %d): %.1f ms\n", rounds, load);
    std::printf("read + unscramble:   %.1f ms\n", floor);
    std::printf("ratio:               %.2f\n", load / floor);
    return 0;
}
