// The control kit in one window: every dialog template of the program with its
// controls attached, sample content and its background picture, laid out side
// by side so that one screenshot shows the whole look. Not part of the product.
//
//   gallery.exe [seconds] [--hover] [--rows N]
// seconds: close by itself after that long (default: stay until closed);
// --hover: put the pointer on "Scan Now" to show a hot icon;
// --rows N: fill the results page with N findings (default 5).

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/AboutBox.h"
#include "settings/IgnoreList.h"
#include "settings/IgnoredItemsDialog.h"
#include "app/SplashWindow.h"
#include "app/WebPages.h"
#include "controls/ColorEdit.h"
#include "controls/IconButton.h"
#include "controls/SkinDialog.h"
#include "framework/Dialog.h"
#include "framework/Product.h"
#include "platform/Gdi.h"
#include "resource.h"
#include "results/ResultsPage.h"
#include "scan/ScanEvent.h"
#include "scan/ScanMessages.h"

namespace {

struct ButtonSpec {
    int id;
    const char* tip;
    int hot;
    int normal;
};

// Turns a pop-up dialog into a child of the gallery window at (x, y).
void Adopt(HWND dialog, HWND host, int x, int y) {
    const LONG style = ::GetWindowLongA(dialog, GWL_STYLE);
    ::SetWindowLongA(dialog, GWL_STYLE, (style & ~WS_POPUP) | WS_CHILD);
    ::SetParent(dialog, host);
    ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    ::ShowWindow(dialog, SW_SHOW);
}

void AttachButtons(HWND dialog, std::vector<std::unique_ptr<CIconButton>>& buttons, const ButtonSpec* specs,
                   size_t count) {
    for (size_t i = 0; i < count; ++i) {
        auto button = std::make_unique<CIconButton>();
        if (!button->Attach(dialog, specs[i].id)) continue;
        button->SetTooltipText(specs[i].tip, true);
        button->SetIcons(specs[i].hot, specs[i].normal);
        buttons.push_back(std::move(button));
    }
}

// Main window (102), start mode: picture 151, the scan target tree, every button.
class CGalleryMain : public CSkinDialog {
public:
    CGalleryMain() : CSkinDialog(IDD_MAIN) {}

private:
    BOOL OnInitDialog() override {
        SetBackgroundPicture(IDR_JPG_MAIN);
        static const ButtonSpec kButtons[] = {
            {IDC_SCAN_NOW, "Scan Now", IDI_SCAN_NOW_HOT, IDI_SCAN_NOW},
            {IDC_GET_UPDATE, "Get Update", IDI_GET_UPDATE_HOT, IDI_GET_UPDATE},
            {IDC_SCAN_FOLDER, "Scan Folder...", IDI_SCAN_FOLDER_HOT, IDI_SCAN_FOLDER},
            {IDC_BACKUP, "Backup...", IDI_BACKUP_HOT, IDI_BACKUP},
            {IDC_SETTINGS, "Settings...", IDI_SETTINGS_HOT, IDI_SETTINGS},
            {IDC_DELETE, "Delete", IDI_DELETE_HOT, IDI_DELETE},
            {IDC_EXIT, "Exit", IDI_EXIT_HOT, IDI_EXIT},
            {IDC_STOP_SCAN, "Stop Scan", IDI_STOP_SCAN_HOT, IDI_STOP_SCAN},
            {IDC_BACK, "Back", IDI_BACK_HOT, IDI_BACK},
            {IDC_UPDATE, "Update", IDI_UPDATE_HOT, IDI_UPDATE},
            {IDC_HELP_BUTTON, "Help", IDI_HELP_HOT, IDI_HELP},
            {IDC_ABOUT, "About", IDI_ABOUT_HOT, IDI_ABOUT},
            {IDC_MINIMIZE, "Minimize", IDI_MINIMIZE_HOT, IDI_MINIMIZE},
            {IDC_EXIT_APP, "Exit Application", IDI_EXIT_APP_HOT, IDI_EXIT_APP},
        };
        AttachButtons(Handle(), buttons_, kButtons, std::size(kButtons));
        ::ShowWindow(Item(IDC_PAGE_FRAME), SW_HIDE);
        FillTree();
        return TRUE;
    }

    void FillTree() {
        HWND tree = Item(IDC_TARGET_TREE);
        images_.Reset(::ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 5, 5));
        HBITMAP bitmap = ::LoadBitmapA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_TREE_IMAGES));
        ::ImageList_AddMasked(images_.Get(), bitmap, RGB(0, 0, 0));
        ::DeleteObject(bitmap);
        ::SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_.Get()));
        ::SendMessageA(tree, TVM_SETBKCOLOR, 0, RGB(221, 222, 206));
        ::SendMessageA(tree, TVM_SETTEXTCOLOR, 0, 0x7A3503);
        auto insert = [tree](HTREEITEM parent, const char* text, int image, bool checked) {
            TVINSERTSTRUCTA item{};
            item.hParent = parent;
            item.hInsertAfter = TVI_LAST;
            item.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            item.item.pszText = const_cast<char*>(text);
            item.item.iImage = item.item.iSelectedImage = image;
            auto handle = reinterpret_cast<HTREEITEM>(
                ::SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
            TVITEMA state{};
            state.mask = TVIF_STATE;
            state.hItem = handle;
            state.stateMask = TVIS_STATEIMAGEMASK;
            state.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
            ::SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&state));
            return handle;
        };
        HTREEITEM root = insert(TVI_ROOT, "My Computer", 0, false);
        insert(root, "Scan Memory", 2, true);
        insert(root, "Scan Registry", 1, true);
        insert(root, "Scan Cookies", 3, true);
        HTREEITEM drives = insert(root, "Scan Drives", 4, false);
        insert(drives, "Drive C: Fixed Disk", 4, false);
        ::SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
        ::SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(drives));
    }

    std::vector<std::unique_ptr<CIconButton>> buttons_;
    platform::UniqueImageList images_;
};

// Results page (155): the program's own page, filled the way a scan fills it:
// one finding event per row, then a progress event.
void FillResults(CResultsPage& page, int rows) {
    const struct {
        ScanCategory category;
        const char* name;
        const char* value;
    } samples[] = {
        {CatRegKey, "Quorvex Toolbar", "HKEY_LOCAL_MACHINE\\Software\\QuorvexVxSoft00"},
        {CatFile, "Blantrix Adware", "C:\\Program Files\\vx01blantrix\\vx01blantrixbho.exe"},
        {CatRegValue, "Zindler Adware", "HKEY_CURRENT_USER\\Software\\ZindlerVxSoft02\\Id"},
        {CatCookie, "Murkopa Toolbar", "c:\\users\\user\\cookies\\user@murkopatrack[1].txt"},
        {CatFolder, "Vexlow Adware", "C:\\Program Files\\vx04vexlow"},
    };
    page.ResetResults();
    for (int i = 0; i < rows; ++i) {
        const auto& sample = samples[i % std::size(samples)];
        ::SendMessageA(page.Handle(), UM_SCAN_EVENT, 0,
                       reinterpret_cast<LPARAM>(new CScanEvent(EventFinding, sample.category, sample.name,
                                                               sample.value)));
    }
    ::SendMessageA(page.Handle(), UM_SCAN_EVENT, 0,
                   reinterpret_cast<LPARAM>(new CScanEvent(EventProgress, CatFile, "",
                                                           "C:\\windows\\system32\\drivers\\etc\\hosts")));
    // One row as the user left it: unchecked.
    if (rows > 2) page.List().SetCellCheck(2, 0, 0);
}

// Settings page (158): picture 159, four flat check boxes, the path edit, four buttons.
class CGallerySettings : public CSkinDialog {
public:
    CGallerySettings()
        : CSkinDialog(IDD_SETTINGS_PAGE),
          options_{{0x405B58, 0x405B58}, {0x405B58, 0x405B58}, {0x405B58, 0x405B58}, {0x405B58, 0x405B58}},
          path_(0xCEDEDD, 0x405B58, 0xFFFFFF, 0x3E5654, "Arial", 13) {}

private:
    BOOL OnInitDialog() override {
        SetBackgroundPicture(IDR_JPG_SETTINGS);
        const int ids[] = {IDC_START_WITH_WINDOWS, IDC_SCAN_ON_START, IDC_REMOVE_AFTER_SCAN, IDC_KEEP_LOG};
        for (int i = 0; i < 4; ++i) {
            options_[i].Attach(Handle(), ids[i]);
            options_[i].SetChecked(i != 1 ? 1 : 0);
        }
        path_.Attach(Handle(), IDC_DATABASE_PATH);
        ::SetDlgItemTextA(Handle(), IDC_DATABASE_PATH, "C:\\Program Files\\Vorlund\\pests03-22-04.db");
        path_.SetTooltipText((std::string(kProductName) + " Spyware Database file").c_str());
        static const ButtonSpec kButtons[] = {
            {IDC_BROWSE_DATABASE, "Browse for Database file...", IDI_BROWSE_HOT, 0},
            {IDC_APPLY, "Apply Settings", IDI_APPLY_HOT, IDI_APPLY},
            {IDC_CANCEL_CHANGES, "Cancel Changes", IDI_CANCEL_CHANGES_HOT, IDI_CANCEL_CHANGES},
            {IDC_BACK_PREVIOUS, "Back to previous screen", IDI_BACK_PREVIOUS_HOT, IDI_BACK_PREVIOUS},
        };
        AttachButtons(Handle(), buttons_, kButtons, std::size(kButtons));
        return TRUE;
    }

    CFlatCheckBox options_[4];
    CColorEdit path_;
    std::vector<std::unique_ptr<CIconButton>> buttons_;
};

class CGalleryUpdate : public framework::CDialog {
public:
    CGalleryUpdate() : CDialog(IDD_UPDATE), message_(0xC3D3D2, 0x000000, 20) {}

private:
    BOOL OnInitDialog() override {
        message_.Attach(Handle(), IDC_UPDATE_MESSAGE);
        ::SetDlgItemTextA(Handle(), IDC_UPDATE_MESSAGE, "Downloading the latest database...");
        return TRUE;
    }
    CColorLabel message_;
};

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    if (message == WM_TIMER) {
        ::DestroyWindow(window);
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

// Places a pop-up or child dialog inside the host at (x, y).
template <class Dialog>
void Place(Dialog& dialog, HWND host, int x, int y) {
    dialog.Create(host);
    Adopt(dialog.Handle(), host, x, y);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    ::OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    const int seconds = std::atoi(commandLine);
    const bool hover = std::strstr(commandLine, "--hover") != nullptr;
    const char* rowsArgument = std::strstr(commandLine, "--rows ");

    WNDCLASSA hostClass{};
    hostClass.lpfnWndProc = &HostProc;
    hostClass.hInstance = instance;
    hostClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    hostClass.hbrBackground = ::GetSysColorBrush(COLOR_APPWORKSPACE);
    hostClass.lpszClassName = "VorlundGallery";
    ::RegisterClassA(&hostClass);
    HWND host = ::CreateWindowExA(0, hostClass.lpszClassName, "Vorlund control gallery",
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1060, 960, nullptr, nullptr,
                                  instance, nullptr);
    ::ShowWindow(host, SW_SHOW);

    CGalleryMain mainWindow;
    ScanChoices choices;
    CResultsPage results(ScanSequence{nullptr, &choices, host});
    CGallerySettings settings;
    CAboutBox about(VendorWebPages());
    CSplashWindow splash;   // its end of time closes only a modal run: here it stays
    CGalleryUpdate update;
    // The ignore list of a key of the gallery's own, with two entries to show.
    CIgnoreList ignoredList("SOFTWARE\\Vorlund Gallery");
    ignoredList.Load();
    if (ignoredList.Entries().empty()) {
        ignoredList.Add({{"File", "C:\\Program Files\\Tool\\helper.dll"},
                         {"RegKey", "HKEY_CURRENT_USER\\Software\\Tool"}});
    }
    CIgnoredItemsDialog ignored(ignoredList);
    Place(mainWindow, host, 4, 4);
    Place(results, host, 634, 4);
    FillResults(results, rowsArgument ? std::atoi(rowsArgument + 7) : 5);
    Place(settings, host, 634, 268);
    Place(about, host, 4, 412);
    Place(splash, host, 426, 532);
    Place(update, host, 426, 756);
    Place(ignored, host, 4, 672);

    if (hover) {
        RECT button{};
        ::GetWindowRect(::GetDlgItem(mainWindow.Handle(), IDC_SCAN_NOW), &button);
        ::SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    }
    if (seconds > 0) ::SetTimer(host, 1, static_cast<UINT>(seconds) * 1000, nullptr);

    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    ::OleUninitialize();
    return 0;
}
