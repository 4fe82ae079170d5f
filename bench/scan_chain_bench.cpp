// scan_chain_bench: a whole Scan Now chain (files and folders at their
// places, the search of the system drive, registry keys and values, then the
// cookie files) on the sample threat database beside the program, run as
// the program runs it: the scan thread, its workers on their own threads, the
// events handed over to a receiving window on this thread, which requests
// each next phase. Prints the time of the whole chain, the part of it that
// is the program's own pacing (the pause after each looked-up item) and
// everything else.
//
//   scan_chain_bench [DATABASE]   DATABASE: default pests03-22-04.db beside the program

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "database/ThreatDatabase.h"
#include "platform/MessageWindow.h"
#include "platform/Registry.h"
#include "scan/CookieScan.h"
#include "scan/ScanChain.h"
#include "scan/ScanMessages.h"
#include "scan/ScanReceiver.h"
#include "scan/ScanThread.h"

namespace {

struct Chain {
    CScanThread* thread = nullptr;
    const ScanChoices* choices = nullptr;
    CScanEventReceiver receiver;
    long events = 0;
    bool finished = false;
};
Chain* g_chain = nullptr;

LRESULT CALLBACK ChainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_SCAN_EVENT && g_chain != nullptr) {
        std::vector<CScanEvent> events;
        g_chain->receiver.Receive(lParam, events);
        for (const CScanEvent& event : events) {
            ++g_chain->events;
            if (event.kind != EventPhaseDone) continue;
            const PhaseStep step = FollowPhaseEnd(event.category, *g_chain->choices, g_chain->thread);
            if (step.nextMessage == UM_SCAN_FINISHED) g_chain->finished = true;
        }
        g_chain->receiver.Release();
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

// What one pause of `ms` really lasts here, on average.
double MeasuredPauseSeconds(DWORD ms) {
    HANDLE never = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const int rounds = 20;
    const double start = Seconds();
    for (int i = 0; i < rounds; ++i) ::WaitForSingleObject(never, ms);
    const double each = (Seconds() - start) / rounds;
    ::CloseHandle(never);
    return each;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : platform::GetModuleFolder(false) + "\\pests03-22-04.db";
    CThreatList list;
    if (LoadThreatDatabase(path, list) < 0 || list.Count() == 0) {
        std::printf("cannot load %s\n", path.c_str());
        return 1;
    }
    long keys = 0;
    long values = 0;
    long fileItems = 0;
    for (const auto& record : list.records) {
        keys += static_cast<long>(record->regKeys.size());
        values += static_cast<long>(record->regValues.size());
        fileItems += static_cast<long>(record->files.size() + record->folders.size());
    }
    std::string cookieFolder;
    CScanWorker lister([](CScanWorker&) {});
    const long cookieFiles =
        CookieFolder(cookieFolder) ? static_cast<long>(ListCookieFiles(cookieFolder, lister).size()) : 0;

    HWND window = platform::CreateMessageWindow("VorlundChainBench", &ChainProc);
    ScanChoices choices;
    choices.scanRegistry = 1;
    choices.scanCookies = 1;
    std::string lastFolder;
    Chain chain;
    CScanThread thread;
    chain.thread = &thread;
    chain.choices = &choices;
    if (window == nullptr || !chain.receiver.Open(window) || !thread.Create()) {
        std::printf("cannot start the scan\n");
        return 1;
    }
    g_chain = &chain;
    thread.SetOwner({window, &list, &choices, &lastFolder, chain.receiver.Target()});

    const double start = Seconds();
    thread.BeginScan(FirstPhase(choices));
    MSG msg;
    while (!chain.finished && ::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
    const double total = Seconds() - start;

    thread.Quit();
    thread.Join(INFINITE);
    thread.ShutdownWorkers();
    ::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    chain.receiver.DiscardPending();
    g_chain = nullptr;
    ::DestroyWindow(window);

    const long pauses = fileItems + keys + values + cookieFiles;
    const double pauseSeconds = pauses * MeasuredPauseSeconds(50);
    std::printf("database: %zu threats, %ld file and folder items, %ld registry keys, %ld registry values; "
                "%ld cookie files\n",
                list.Count(), fileItems, keys, values, cookieFiles);
    std::printf("Scan Now chain:                    %.2f s, %ld events\n", total, chain.events);
    std::printf("in pauses (%ld x 50 ms):           %.2f s\n", pauses, pauseSeconds);
    std::printf("everything else:                   %.2f s\n", total - pauseSeconds);
    return 0;
}
