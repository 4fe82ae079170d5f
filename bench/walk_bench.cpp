// walk_bench: speed of the folder walk on a generated tree of about 100,000
// entries (100 folders, 10 sub-folders in each, 99 files in each sub-folder).
//
// Prints entries per second for: the bare enumeration of the tree (no events,
// no comparisons); the folder worker with a database of 10 file and folder
// items, and with 10,000; and the file worker's search of the system drive
// (here: of the same tree) for 10 and for 10,000 pending items without a
// path. The workers run as in the program: on their own thread, every entry
// handed over to a receiving window on this thread. No item matches, so
// every entry is compared with every item of its kind.
//
//   walk_bench [FOLDER]   FOLDER: where to build the tree (default: the temp folder)

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "database/ThreatList.h"
#include "platform/MessageWindow.h"
#include "scan/DirectoryWalk.h"
#include "scan/FileScan.h"
#include "scan/ScanChain.h"
#include "scan/ScanMessages.h"
#include "scan/ScanReceiver.h"
#include "scan/ScanThread.h"
#include "scan/TreeScan.h"

namespace {

long BuildTree(const std::string& root) {
    long entries = 0;
    ::CreateDirectoryA(root.c_str(), nullptr);
    for (int top = 0; top < 100; ++top) {
        const std::string folder = root + "\\folder" + std::to_string(top);
        ::CreateDirectoryA(folder.c_str(), nullptr);
        ++entries;
        for (int sub = 0; sub < 10; ++sub) {
            const std::string inner = folder + "\\sub" + std::to_string(sub);
            ::CreateDirectoryA(inner.c_str(), nullptr);
            ++entries;
            for (int file = 0; file < 99; ++file) {
                const std::string path = inner + "\\file" + std::to_string(file) + ".dat";
                HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
                if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
                ++entries;
            }
        }
    }
    return entries;
}

void RemoveTree(const std::string& root) {
    std::string from = root;
    from.push_back('\0');  // the list ends with an empty name
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    ::SHFileOperationA(&operation);
}

// A list of `items` file and folder items (half each) that match nothing in the tree.
void FillList(CThreatList& list, int items) {
    list.Clear();
    auto record = std::make_unique<CThreatRecord>();
    record->name = "Bench";
    for (int i = 0; i < items / 2; ++i) {
        auto file = std::make_unique<CFileItem>();
        file->name = "evil" + std::to_string(i) + ".exe";
        file->path = "C:\\Program Files\\Vendor" + std::to_string(i);
        record->files.push_back(std::move(file));
        auto folder = std::make_unique<CFolderItem>();
        folder->name = "Toolbar" + std::to_string(i);
        folder->path = "";
        record->folders.push_back(std::move(folder));
    }
    list.records.push_back(std::move(record));
}

struct Receiver {
    CScanEventReceiver gate;
    long progress = 0;
    bool done = false;
};
Receiver* g_receiver = nullptr;

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_SCAN_EVENT && g_receiver != nullptr) {
        std::vector<CScanEvent> events;
        g_receiver->gate.Receive(lParam, events);
        for (const CScanEvent& event : events) {
            if (event.kind == EventProgress) ++g_receiver->progress;
            if (event.kind == EventPhaseDone) g_receiver->done = true;
        }
        g_receiver->gate.Release();
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

// The pending searches of the system-drive search, made from the list's items.
PendingSearches g_pendingFiles;
PendingSearches g_pendingFolders;

void SearchRoutine(CScanWorker& worker) {
    SearchSystemDrive(ListPattern(worker.Target()), g_pendingFiles, g_pendingFolders,
                      worker);
    if (!worker.ShouldStop()) worker.ReportLast(CScanEvent(EventPhaseDone, CatFolder));
}

// Runs `routine` on a worker of its own over `root` with `items` items and
// returns entries per second.
double TimeWorker(CScanWorker::Routine routine, const std::string& root, int items, long& entries) {
    CThreatList list;
    FillList(list, items);
    g_pendingFiles.clear();
    g_pendingFolders.clear();
    for (const auto& record : list.records) {
        for (const auto& file : record->files) g_pendingFiles.push_back(std::make_unique<CPendingSearch>(record->name, file->name));
        for (const auto& folder : record->folders)
            g_pendingFolders.push_back(std::make_unique<CPendingSearch>(record->name, folder->name));
    }
    HWND window = platform::CreateMessageWindow("VorlundWalkBench", &ReceiverProc);
    Receiver receiver;
    receiver.gate.Open(window);
    g_receiver = &receiver;
    double seconds = 0;
    {
        CScanWorker worker(routine);
        const double start = Seconds();
        worker.Start({&list, receiver.gate.Target(), root});
        MSG msg;
        while (!receiver.done && ::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
        seconds = Seconds() - start;
        worker.Shutdown(INFINITE);
    }
    receiver.gate.DiscardPending();
    g_receiver = nullptr;
    ::DestroyWindow(window);
    entries = receiver.progress;
    return static_cast<double>(entries) / seconds;
}

void NoRoutine(CScanWorker&) {}

}  // namespace

int main(int argc, char** argv) {
    std::string base;
    if (argc > 1) {
        base = argv[1];
    } else {
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof(temp), temp);
        base = temp;
    }
    if (!base.empty() && base.back() == '\\') base.pop_back();
    const std::string root = base + "\\vorlund-walk-bench";
    RemoveTree(root);

    std::printf("building the tree in %s ...\n", root.c_str());
    std::fflush(stdout);
    const long built = BuildTree(root);

    // Bare enumeration: the same walk, no events, no comparisons. Timed again
    // right before each run, so that each ratio compares passes made under
    // the same load of the machine.
    CScanWorker idle(&NoRoutine);
    long bare = 0;
    const auto bareRate = [&] {
        bare = 0;
        const double start = Seconds();
        WalkDirectoryTree(ListPattern(root), idle, [&](const DirectoryEntry&) { ++bare; });
        const double seconds = Seconds() - start;
        return bare / seconds;
    };
    bareRate();  // one pass first, so that every timed pass finds the tree in the same cache state

    struct Run {
        const char* what;
        CScanWorker::Routine routine;
        int items;
    } const runs[] = {
        {"walk, 10 items:          ", &FolderScanRoutine, 10},
        {"walk, 10,000 items:      ", &FolderScanRoutine, 10000},
        {"search, 10 pending:      ", &SearchRoutine, 10},
        {"search, 10,000 pending:  ", &SearchRoutine, 10000},
    };
    std::printf("tree: %ld entries built\n", built);
    std::fflush(stdout);
    for (const Run& run : runs) {
        const double bareNow = bareRate();
        long entries = 0;
        const double rate = TimeWorker(run.routine, root, run.items, entries);
        std::printf("%s%ld entries, %.0f entries/s; bare enumeration just before: %ld entries, %.0f entries/s "
                    "(%.0f%% of bare)\n",
                    run.what, entries, rate, bare, bareNow, 100.0 * rate / bareNow);
        std::fflush(stdout);
    }
    RemoveTree(root);
    return 0;
}
