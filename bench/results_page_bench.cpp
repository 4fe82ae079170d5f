// results_page_bench: how fast the results page takes findings as its list
// grows. A real page in a window on the display is fed finding events one at
// a time through its flow event, as a scan feeds it, and the page paints
// between events as it does during a scan. Prints the rows per second of
// every block of 1,000 rows, so a page that slows down as it fills shows as
// falling figures.
//
//   results_page_bench [ROWS]   ROWS: how many findings in all (default 5000)

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "BenchClock.h"
#include "results/ResultsPage.h"
#include "scan/ScanEvent.h"
#include "scan/ScanMessages.h"

namespace {

// Handles this thread's messages until the flow event is set again.
void PumpUntilHandled(HANDLE flow) {
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (::WaitForSingleObject(flow, 0) == WAIT_OBJECT_0) return;
        ::MsgWaitForMultipleObjects(1, &flow, FALSE, 10, QS_ALLINPUT);
    }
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
    CResultsPage page(host, 0, choices);
    if (!page.Create(host)) {
        std::printf("the results page could not be created\n");
        return 1;
    }
    ::ShowWindow(page.Handle(), SW_SHOWNOACTIVATE);
    page.ResetResults();
    const HANDLE flow = page.EventTarget().flowEvent;

    double blockStart = Seconds();
    const double start = blockStart;
    for (int i = 1; i <= total; ++i) {
        ::ResetEvent(flow);
        char value[MAX_PATH];
        std::snprintf(value, sizeof(value), "C:\\Program Files\\Pest %d\\pest%d.dll", i % 97, i);
        ::PostMessageA(page.Handle(), UM_SCAN_EVENT, 0,
                       reinterpret_cast<LPARAM>(new CScanEvent(EventFinding, i % 5 == 0 ? CatCookie : CatFile,
                                                               "Pest", value)));
        PumpUntilHandled(flow);
        if (i % 1000 == 0 || i == total) {
            const double now = Seconds();
            std::printf("rows %5d: %8.0f rows/s in this block\n", i, (i % 1000 ? i % 1000 : 1000) / (now - blockStart));
            blockStart = now;
        }
    }
    std::printf("%d rows in %.2f s\n", page.RowCount(), Seconds() - start);
    page.Destroy();
    ::DestroyWindow(host);
    ::OleUninitialize();
    return 0;
}
