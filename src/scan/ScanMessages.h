#pragma once
// Private messages of the scan. Values are WM_USER (0x0400) + n, fixed
// because windows of other units post and receive them.

// To the receiver of scan events (a window), wParam 0: lParam 0 wakes it to
// take the events waiting in its hand-over queue (how the workers hand
// over), or is a heap CScanEvent that the receiver takes over (see
// ScanReceiver.h).
inline constexpr unsigned UM_SCAN_EVENT = 0x0405;     // WM_USER + 5

// Start requests, posted with PostThreadMessageA to CScanThread::ThreadId();
// each starts the phase of its row in the phase table (ScanPhases.h). Posted
// through CScanThread::BeginScan or RequestPhase, wParam carries the scan
// thread's stop count at the posting (a request from before a later stop is
// dropped) and lParam is 1 for the first request of a scan, 0 otherwise; a
// plain post (wParam 0, lParam 0) is always handled.
inline constexpr unsigned UM_SCAN_COOKIES = 0x0406;   // WM_USER + 6
inline constexpr unsigned UM_SCAN_FILES = 0x0407;     // WM_USER + 7
inline constexpr unsigned UM_SCAN_REGISTRY = 0x0408;  // WM_USER + 8
inline constexpr unsigned UM_SCAN_DRIVES = 0x0409;    // WM_USER + 9
inline constexpr unsigned UM_SCAN_FOLDER = 0x040B;    // WM_USER + 11
// WM_USER + 13 is the settings page's UM_SETTINGS_CLOSED.
inline constexpr unsigned UM_SCAN_MEMORY = 0x040E;    // WM_USER + 14

// To the main window: the scan is over (last phase done, or stopped). wParam
// and lParam are 0.
inline constexpr unsigned UM_SCAN_FINISHED = 0x040C;  // WM_USER + 12
