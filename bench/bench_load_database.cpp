// Measures LoadThreatDatabase on a generated database of 50,000 threats and
// compares it with the floor: reading and unscrambling the same file alone.
// Also shows how many allocations a load makes and how much memory the
// loaded list holds (the process's private bytes before and after a load).
//
//   wine bench_load_database.exe [threats] [rounds] [load]
//
// With "load" only the load is run, over and over, for a profiler to watch.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "database/ThreatDatabase.h"
#include "database/XmlReader.h"
#include "platform/Text.h"

// Every allocation through operator new is counted, to show how many a load makes.
static long g_allocations = 0;

// The replacement pairs malloc with free itself; the compiler can't see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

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

// The memory this process holds for itself alone (its private bytes): the
// system's count where it keeps one, otherwise the committed private
// regions of the address space added up, which is what that count counts.
long long PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof(counters)) &&
        counters.PrivateUsage != 0) {
        return static_cast<long long>(counters.PrivateUsage);
    }
    long long total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; ::VirtualQuery(at, &region, sizeof(region)) == sizeof(region);) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += static_cast<long long>(region.RegionSize);
        const char* const next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Processor time this thread has used, in milliseconds (user and kernel). On
// a busy shared machine it varies far less than the wall clock.
double ThreadCpuMs() {
    FILETIME created, exited, kernel, user;
    ::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user);
    auto ms = [](FILETIME t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

// The median processor time of the last MedianMs call.
double g_lastCpuMs = 0;

// Median wall time of `work` over `rounds` runs; `prepare` runs before each
// one, untimed. The median processor time goes to g_lastCpuMs.
template <class Prepare, class Work>
double MedianMs(int rounds, Prepare prepare, Work work) {
    std::vector<double> times;
    std::vector<double> cpu;
    for (int r = 0; r < rounds; ++r) {
        prepare();
        LARGE_INTEGER start, stop;
        const double cpuStart = ThreadCpuMs();
        ::QueryPerformanceCounter(&start);
        work();
        ::QueryPerformanceCounter(&stop);
        cpu.push_back(ThreadCpuMs() - cpuStart);
        times.push_back(Milliseconds(start, stop));
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    g_lastCpuMs = cpu[cpu.size() / 2];
    return times[times.size() / 2];
}

template <class Work>
double MedianMs(int rounds, Work work) {
    return MedianMs(rounds, [] {}, work);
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
    if (argc > 3 && std::string(argv[3]) == "load") {
        for (int r = 0; r < rounds; ++r) {
            CThreatList list;
            count = LoadThreatDatabase(path, list);
        }
        ::DeleteFileA(path.c_str());
        std::printf("%d loads of %d items\n", rounds, count);
        return 0;
    }
    const double load = MedianMs(rounds, [&] {
        CThreatList list;
        count = LoadThreatDatabase(path, list);
        records = list.Count();
    });
    const double loadCpu = g_lastCpuMs;
    long allocations = g_allocations;
    {
        CThreatList list;
        LoadThreatDatabase(path, list);
    }
    allocations = g_allocations - allocations;
    const double floor = MedianMs(rounds, [&] {
        std::string raw;
        ReadWholeFile(path, raw);
        ScrambleBytes(raw);
    });
    const double floorCpu = g_lastCpuMs;

    // Where the time goes: each step of the load on its own.
    std::string raw;
    ReadWholeFile(path, raw);
    std::string document;
    const double unscramble = MedianMs(rounds, [&] { document = raw; }, [&] {
        document = UnscrambleDocument(std::move(document));
    });
    const double unscrambleCpu = g_lastCpuMs;
    const double index = MedianMs(rounds, [&] {
        CXmlReader reader;
        reader.SetDocument(document);
    });
    const double indexCpu = g_lastCpuMs;
    CXmlReader reader;
    reader.SetDocument(document);
    const double attributes = MedianMs(rounds, [&] {
        for (int e = 1; e < reader.nextFree(); ++e) {
            reader.GetAttribute(e, "NAME");
            reader.GetAttribute(e, "PATH");
        }
    });
    const double attributesCpu = g_lastCpuMs;
    // What the allocations alone cost: as many small blocks made and freed.
    std::vector<void*> blocks(static_cast<std::size_t>(allocations));
    const double heap = MedianMs(rounds, [&] {
        for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i] = std::malloc(24 + (i % 5) * 8);
        for (void* block : blocks) std::free(block);
    });
    const double heapCpu = g_lastCpuMs;
    std::unique_ptr<CThreatList> loaded;
    const double freeing = MedianMs(rounds, [&] {
        loaded = std::make_unique<CThreatList>();
        LoadThreatDatabase(path, *loaded);
    }, [&] { loaded.reset(); });
    const double freeingCpu = g_lastCpuMs;

    // What a loaded list holds: the private bytes before and after one load,
    // and again once the list is freed.
    loaded.reset();
    const long long beforeLoad = PrivateBytes();
    loaded = std::make_unique<CThreatList>();
    LoadThreatDatabase(path, *loaded);
    const long long held = PrivateBytes() - beforeLoad;
    const std::size_t listBlocks = loaded->BlockBytes();
    loaded.reset();
    const long long leftAfterFreeing = PrivateBytes() - beforeLoad;
    if (!std::getenv("VORLUND_BENCH_KEEP")) ::DeleteFileA(path.c_str());

    std::printf("database: %d threats, %zu records, %d items, %.1f MB\n", threats, records, count,
                static_cast<double>(bytes.size()) / (1024.0 * 1024.0));
    std::printf("load (median of %d): %.1f ms\n", rounds, load);
    std::printf("read + unscramble:   %.1f ms\n", floor);
    std::printf("ratio:               %.2f\n", load / floor);
    std::printf("allocations of one load: %ld (each freed again with the list); making and freeing as many "
                "small blocks alone: %.1f ms (processor %.1f ms)\n", allocations, heap, heapCpu);
    std::printf("processor time: load %.1f ms, read + unscramble %.1f ms, ratio %.2f\n", loadCpu, floorCpu,
                floorCpu > 0 ? loadCpu / floorCpu : 0.0);
    std::printf("steps (wall / processor): unscramble with CRs %.1f / %.1f ms, index %.1f / %.1f ms, "
                "NAME+PATH of every element %.1f / %.1f ms, freeing the list %.1f / %.1f ms\n",
                unscramble, unscrambleCpu, index, indexCpu, attributes, attributesCpu, freeing, freeingCpu);
    std::printf("held: %lld bytes (%.2f x the file); the list's blocks %zu bytes; %lld bytes left after freeing it\n",
                held, static_cast<double>(held) / static_cast<double>(bytes.size()), listBlocks, leftAfterFreeing);
    return 0;
}
