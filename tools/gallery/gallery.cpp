// The control kit in one window: every dialog template of the program with its
// controls attached, sample content and its background picture, laid out side
// by side so that one screenshot shows the whole look. Not part of the product.
//
//   gallery.exe [seconds] [--hover]
// seconds: close by itself after that long (default: stay until closed);
// --hover: put the pointer on "Scan Now" to show a hot icon.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/AboutBox.h"
#include "app/SplashWindow.h"
#include "app/WebPages.h"
#include "controls/CheckListCtrl.h"
#include "controls/ColorEdit.h"
#include "controls/IconButton.h"
#include "controls/SkinDialog.h"
#include "framework/Dialog.h"
#include "platform/Gdi.h"
#include "resource.h"
#include "settings/Product.h"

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

// Results page (155): status picture, the three coloured lines and the list with findings.
class CGalleryResults : public framework::CDialog {
public:
    CGalleryResults()
        : CDialog(IDD_RESULTS_PAGE),
          status_(0xC3D3D2, 0x000000, 23),
          count_(0xC3D3D2, 0x000000, 20),
          progress_(0x3E5654, 0x69AAE6, 13) {}

private:
    BOOL OnInitDialog() override {
        status_.Attach(Handle(), IDC_STATUS_LINE);
        count_.Attach(Handle(), IDC_COUNT_LINE);
        progress_.Attach(Handle(), IDC_PROGRESS_LINE);
        list_.Attach(Handle(), IDC_RESULTS_LIST);
        status_.SetBackColor(0xF9B19F);
        status_.SetForeColor(0x000000);
        ::SetDlgItemTextA(Handle(), IDC_STATUS_LINE, " Scanning...");
        ::SetDlgItemTextA(Handle(), IDC_COUNT_LINE, "  Spyware Infections found:  4");
        ::SetDlgItemTextA(Handle(), IDC_PROGRESS_LINE, "C:\\windows\\system32\\drivers\\etc\\hosts");

        HWND list = list_.Handle();
        font_.Reset(platform::MakeFont("Arial", 12, FW_NORMAL));
        ::SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), FALSE);
        ::SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_TRACKSELECT);
        ::SendMessageA(list, LVM_SETBKCOLOR, 0, 0xFFFFFF);
        RECT client{};
        ::GetWindowRect(list, &client);
        const int w = (client.right - client.left) - 2;
        const struct {
            const char* title;
            int format;
            int width;
        } columns[] = {{"Spyware", LVCFMT_LEFT, 15 * w / 64},
                       {"Category", LVCFMT_CENTER, 12 * w / 64},
                       {"Value", LVCFMT_LEFT, 20 * w / 64},
                       {"Status", LVCFMT_CENTER, w - (15 * w / 64 + 12 * w / 64 + 20 * w / 64) - 2}};
        for (int i = 0; i < 4; ++i) {
            LVCOLUMNA column{};
            column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
            column.pszText = const_cast<char*>(columns[i].title);
            column.fmt = columns[i].format;
            column.cx = columns[i].width;
            ::SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
        }
        headerImages_.Reset(::ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 3));
        HBITMAP checks = ::LoadBitmapA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_HEADER_CHECKS));
        ::ImageList_AddMasked(headerImages_.Get(), checks, RGB(255, 0, 255));
        ::DeleteObject(checks);
        ::SendMessageA(list_.Header().Handle(), HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(headerImages_.Get()));
        for (int i = 0; i < 4; ++i) {
            HDITEMA item{};
            item.mask = HDI_FORMAT | HDI_IMAGE;
            ::SendMessageA(list_.Header().Handle(), HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
            item.fmt |= HDF_IMAGE;
            item.iImage = i == 0 ? 1 : 0;
            ::SendMessageA(list_.Header().Handle(), HDM_SETITEMA, i, reinterpret_cast<LPARAM>(&item));
        }
        const struct {
            const char* name;
            const char* category;
            const char* value;
            const char* risk;
            bool checked;
        } rows[] = {
            {"CoolWebSearch", "RegKey", "HKEY_LOCAL_MACHINE\\Software\\CoolWebSearch", "high risk", true},
            {"Gator", "File", "C:\\Program Files\\Gator\\gator.exe", "high risk", true},
            {"Hotbar", "RegValue", "HKEY_CURRENT_USER\\Software\\Hotbar\\Id", "high risk", false},
            {"DoubleClick", "Cookie", "C:\\windows\\cookies\\user@doubleclick.txt", "moderate risk", true},
        };
        int n = 0;
        for (const auto& row : rows) {
            list_.InsertRow(n, row.name, 0x3E5654, 0xFFFFFF);
            list_.SetCellCheck(n, 0, row.checked ? 1 : 0);
            list_.SetCellText(n, 1, row.category, 0x3E5654, 0xFFFFFF);
            list_.SetCellText(n, 2, row.value, 0x3E5654, 0xFFFFFF);
            const bool cookie = std::strcmp(row.category, "Cookie") == 0;
            list_.SetCellText(n, 3, row.risk, cookie ? 0x3E5654 : 0x0000FF, 0xFFFFFF);
            ++n;
        }
        return TRUE;
    }

    CColorLabel status_;
    CColorLabel count_;
    CColorLabel progress_;
    CCheckListCtrl list_;
    platform::UniqueFont font_;
    platform::UniqueImageList headerImages_;
};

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

    WNDCLASSA hostClass{};
    hostClass.lpfnWndProc = &HostProc;
    hostClass.hInstance = instance;
    hostClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    hostClass.hbrBackground = ::GetSysColorBrush(COLOR_APPWORKSPACE);
    hostClass.lpszClassName = "VorlundGallery";
    ::RegisterClassA(&hostClass);
    HWND host = ::CreateWindowExA(0, hostClass.lpszClassName, "Vorlund control gallery",
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1060, 870, nullptr, nullptr,
                                  instance, nullptr);
    ::ShowWindow(host, SW_SHOW);

    CGalleryMain mainWindow;
    CGalleryResults results;
    CGallerySettings settings;
    CAboutBox about(VendorWebPages());
    CSplashWindow splash;   // its end of time closes only a modal run: here it stays
    CGalleryUpdate update;
    Place(mainWindow, host, 4, 4);
    Place(results, host, 634, 4);
    Place(settings, host, 634, 268);
    Place(about, host, 4, 412);
    Place(splash, host, 426, 532);
    Place(update, host, 426, 756);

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
