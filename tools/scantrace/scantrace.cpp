// scantrace: runs a real scan the way the program does and prints what the
// receiver of the scan events sees, for debugging the scan engine and for
// checking it against hand-made scenarios.
//
//   scantrace DB FIRST [--registry 0|1] [--cookies 0|1] [--memory 0|1] [--drives "D:\ end"] [--folder PATH]
//
// FIRST is the first request: memory, files, registry, cookies, drives or
// folder. The scan choices default to registry 1, cookies 1, memory 1 and the
// drive list "end"; drives are scanned when the list holds a drive. --folder
// sets the folder that the folder request walks. Phases are chained as the
// program chains them (FollowPhaseEnd), until the scan is finished.
//
// Output: one line per event, kind<TAB>category<TAB>threatName<TAB>
// displayValue<TAB>regMain<TAB>regSub<TAB>regName; "status<TAB>TEXT" for every
// status text the chaining shows; "finished"; then the threat list as
// "dbtool dump" prints it, with each record's status appended to its SW line
// and each item's found flag to its line. Bytes below 0x20 are written as \xHH.
// Exit codes: 0 done, 1 the database can't be read, 2 it does not parse,
// 3 bad usage, 4 the scan could not be started.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/ListDump.h"
#include "database/ThreatDatabase.h"
#include "platform/MessageWindow.h"
#include "scan/ScanChain.h"
#include "scan/ScanMessages.h"
#include "scan/ScanReceiver.h"
#include "scan/ScanThread.h"
#include "scan/TreeScan.h"

namespace {

const char* const kKindNames[] = {"EventProgress", "EventFinding", "EventPhaseDone"};
const char* const kCategoryNames[] = {"CatRegKey",  "CatRegValue", "CatFile",    "CatFolder",
                                      "CatCookie",  "CatDriveScan", "CatProcess", "CatFolderScan"};

template <std::size_t N>
std::string NameOf(const char* const (&names)[N], int32_t value) {
    if (value >= 0 && static_cast<std::size_t>(value) < N) return names[value];
    return std::to_string(value);
}

// The receiving end of the trace: a message-only window on the main thread.
struct Trace {
    CScanThread* scanThread = nullptr;
    const ScanChoices* choices = nullptr;
    CScanEventReceiver receiver;
    bool finished = false;
};
Trace* g_trace = nullptr;

void HandleEvent(Trace& trace, const CScanEvent& event) {
    tools::PrintLine(NameOf(kKindNames, event.kind).c_str(),
                     {NameOf(kCategoryNames, event.category), event.threatName, event.displayValue, event.regMain,
                      event.regSub, event.regName});
    if (event.kind != EventPhaseDone) return;
    const PhaseStep step = FollowPhaseEnd(event.category, *trace.choices, trace.scanThread);
    if (step.statusText[0] != 0) tools::PrintLine("status", {step.statusText});
    if (step.nextMessage == UM_SCAN_FINISHED) trace.finished = true;
}

LRESULT CALLBACK TraceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_SCAN_EVENT && g_trace != nullptr) {
        std::vector<CScanEvent> events;
        g_trace->receiver.Receive(lParam, events);
        for (const CScanEvent& event : events) HandleEvent(*g_trace, event);
        g_trace->receiver.Release();
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

struct FirstRequest {
    const char* name;
    unsigned message;
};
const FirstRequest kFirstRequests[] = {
    {"memory", UM_SCAN_MEMORY}, {"files", UM_SCAN_FILES},   {"registry", UM_SCAN_REGISTRY},
    {"cookies", UM_SCAN_COOKIES}, {"drives", UM_SCAN_DRIVES}, {"folder", UM_SCAN_FOLDER},
};

int Usage() {
    std::fprintf(stderr,
                 "usage: scantrace DB memory|files|registry|cookies|drives|folder [--registry 0|1] [--cookies 0|1]\n"
                 "                 [--memory 0|1] [--drives \"D:\\ end\"] [--folder PATH]\n");
    return 3;
}

// False when the scan thread would ignore `message` with these choices.
bool RequestRuns(unsigned message, const ScanChoices& choices) {
    if (message == UM_SCAN_REGISTRY) return choices.scanRegistry != 0;
    if (message == UM_SCAN_COOKIES) return choices.scanCookies != 0;
    if (message == UM_SCAN_DRIVES) return choices.scanDrives != 0;
    if (message == UM_SCAN_MEMORY) return choices.scanMemory != 0;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    unsigned first = 0;
    for (const FirstRequest& request : kFirstRequests) {
        if (std::strcmp(argv[2], request.name) == 0) first = request.message;
    }
    if (first == 0) return Usage();

    ScanChoices choices;
    choices.scanRegistry = 1;
    choices.scanCookies = 1;
    choices.scanMemory = 1;
    std::string lastFolder;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) return Usage();
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--registry") choices.scanRegistry = value == "1" ? 1 : 0;
        else if (option == "--cookies") choices.scanCookies = value == "1" ? 1 : 0;
        else if (option == "--memory") choices.scanMemory = value == "1" ? 1 : 0;
        else if (option == "--drives") choices.driveList = value;
        else if (option == "--folder") lastFolder = value;
        else return Usage();
    }
    choices.scanDrives = DriveRoots(choices.driveList).empty() ? 0 : 1;

    CThreatList list;
    LoadOutcome outcome;
    const int count = LoadThreatDatabase(argv[1], list, &outcome);
    if (count < 0) {
        std::fprintf(stderr, "scantrace: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!outcome.parsed) {
        std::fprintf(stderr, "scantrace: parse error: %s\n", outcome.parseError.c_str());
        return 2;
    }
    if (!RequestRuns(first, choices)) {
        std::fprintf(stderr, "scantrace: the %s request is ignored when its choice is off\n", argv[2]);
        return 4;
    }

    HWND window = platform::CreateMessageWindow("VorlundScanTrace", &TraceWindowProc);
    Trace trace;
    CScanThread scanThread;
    trace.scanThread = &scanThread;
    trace.choices = &choices;
    if (window == nullptr || !trace.receiver.Open(window) || !scanThread.Create()) {
        std::fprintf(stderr, "scantrace: cannot start the scan\n");
        return 4;
    }
    g_trace = &trace;
    scanThread.SetOwner({window, &list, &choices, &lastFolder, trace.receiver.Target()});
    scanThread.BeginScan(first);

    MSG msg;
    while (!trace.finished && ::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
    std::printf("finished\n");

    scanThread.Quit();
    scanThread.Join(INFINITE);
    scanThread.ShutdownWorkers();
    trace.receiver.DiscardPending();
    g_trace = nullptr;
    ::DestroyWindow(window);

    std::printf("count %d\n", count);
    tools::DumpList(list, true);
    std::fflush(stdout);
    return 0;
}
