#pragma once
// Private messages that other windows post to the main window. wParam and
// lParam are 0. Values are WM_USER (0x0400) + n, fixed because windows of
// other units post them. The scan's messages live in scan/ScanMessages.h.

// settings page -> its owner (the main window): the page was left by Apply,
// Cancel, Back or the cancel command; the owner hides it.
inline constexpr unsigned UM_SETTINGS_CLOSED = 0x040D;  // WM_USER + 13
