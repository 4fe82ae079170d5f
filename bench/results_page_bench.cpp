// results_page_bench: how fast the results page takes findings as its list
// grows. A real page in a window on the display is fed finding events by a
// scan worker on its own thread, through the page's hand-over, as a scan
// feeds it, and the page paints between batches as it does during a scan.
// Prints the rows per second of every block of 1,000 rows, so a page that
// slows down as it fills shows as falling figures.
//
//   results_page_bench [ROWS]   ROWS: how many findings in all (default 5000)

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchClock.h"
#include "results/ResultsPage.h"
#include "scan/ScanEvent.h"
#include "scan/ScanMessages.h"
#include "scan/ScanWorker.h"

namespace {

int g_total = 0;

// Reports g_total findings, then a phase end that chains nothing.
void FindingsRoutine(CScanWorker& worker) {
    char value[MAX_PATH];
    for (int i = 1; i <= g_total; ++i) {
        std::snprintf(value, sizeof(value), "C:\\Program Files\\Pest %d\\pest%d.dll", i % 97, i);
        if (!worker.Report(CScanEvent(EventFinding, i % 5 == 0 ? CatCookie : CatFile, "Pest", value))) return;
    }
    worker.ReportLast(CScanEvent(EventPhaseDone, CatProcess));
}

}  // namespace

int main(int argc, char** argv) {
    const int total = argc > 1 ? std::atoi(argv[1]) : 5000;
    ::OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    HWND host = ::CreateWindowExA(0, "STATIC", "bench", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 600, 400, nullptr,
                                  nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ::ShowWindow(host, SW_SHOWNOACTIVATE);
    ScanChoices choices;
    CResultsPage page(ScanSequence{nullptr, &choices, host});
    if (!page.Create(host)) {
        std::printf("the results page could not be created\n");
        return 1;
    }
    ::ShowWindow(page.Handle(), SW_SHOWNOACTIVATE);
    page.ResetResults();
    g_total = total;
    CThreatList list;
    CScanWorker worker(&FindingsRoutine);

    double blockStart = Seconds();
    const double start = blockStart;
    worker.Start({&list, page.EventTarget(), {}});
    int shown = 0;
    while (worker.IsRunning() || shown < total) {
        // One message at a time, so that every batch is counted as it lands.
        MSG msg;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        const int rows = page.RowCount();
        while (shown + 1000 <= rows || (rows == total && shown < total)) {
            const int block = std::min(1000, total - shown);
            shown += block;
            const double now = Seconds();
            std::printf("rows %5d: %8.0f rows/s in this block\n", shown, block / (now - blockStart));
            blockStart = now;
        }
        if (!worker.IsRunning() && rows >= total) break;
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        }
    }
    worker.Shutdown(INFINITE);
    std::printf("%d rows in %.2f s\n", page.RowCount(), Seconds() - start);
    page.Destroy();
    ::DestroyWindow(host);
    ::OleUninitialize();
    return 0;
}
