// Program start: the common controls and OLE (for the pictures) are made
// ready, the main window runs modally, and the process ends when it returns.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "app/MainWindow.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    ::OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    {
        CMainWindow window;
        window.DoModal(nullptr);
    }  // the settings are saved here
    ::OleUninitialize();
    return 0;
}
