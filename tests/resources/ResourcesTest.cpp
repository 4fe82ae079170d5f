// The compiled resources: every template with its controls where the windows
// expect them, the string table, and icons that fit their buttons.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "resource.h"

namespace {

// Any template, created hidden, with no behaviour of its own.
class PlainDialog : public framework::CDialog {
public:
    explicit PlainDialog(int id) : CDialog(id) {}
};

struct Control {
    int id;
    const char* windowClass;
    RECT units;   // x, y, width, height in dialog units
};

struct Template {
    int id;
    SIZE units;
    std::vector<Control> controls;
};

const std::vector<Template>& Templates() {
    static const std::vector<Template> templates = {
        {IDD_ABOUTBOX, {277, 157},
         {{IDCANCEL, "Button", {212, 134, 55, 16}},
          {IDC_SEPARATOR_1, "Static", {44, 116, 8, 8}},
          {IDC_SEPARATOR_2, "Static", {76, 116, 8, 8}},
          {IDC_SEPARATOR_3, "Static", {114, 116, 8, 8}},
          {IDC_SEPARATOR_4, "Static", {148, 116, 8, 8}},
          {IDC_SEPARATOR_5, "Static", {189, 116, 8, 8}},
          {IDC_LINK_HOME, "Static", {24, 116, 22, 8}},
          {IDC_LINK_SUPPORT, "Static", {50, 116, 28, 8}},
          {IDC_LINK_AFFILIATES, "Static", {120, 116, 30, 8}},
          {IDC_LINK_COMMENTS, "Static", {155, 116, 35, 8}},
          {IDC_LINK_TELL_A_FRIEND, "Static", {196, 116, 41, 8}}}},
        {IDD_MAIN, {414, 246},
         {{IDC_TARGET_TREE, "SysTreeView32", {13, 66, 104, 148}},
          {IDC_PAGE_FRAME, "Static", {127, 62, 276, 155}},
          {IDC_SCAN_NOW, "Button", {139, 95, 51, 46}},
          {IDC_GET_UPDATE, "Button", {139, 159, 51, 46}},
          {IDC_SCAN_FOLDER, "Button", {7, 219, 54, 21}},
          {IDC_DELETE, "Button", {62, 219, 54, 21}},
          {IDC_BACKUP, "Button", {116, 219, 54, 21}},
          {IDC_SETTINGS, "Button", {171, 219, 54, 21}},
          {IDC_EXIT, "Button", {225, 219, 54, 21}},
          {IDC_BACK, "Button", {296, 219, 54, 21}},
          {IDC_STOP_SCAN, "Button", {350, 219, 54, 21}},
          {IDC_UPDATE, "Button", {260, 23, 48, 37}},
          {IDC_ABOUT, "Button", {308, 23, 48, 37}},
          {IDC_HELP_BUTTON, "Button", {356, 23, 48, 37}},
          {IDC_MINIMIZE, "Button", {377, 6, 16, 13}},
          {IDC_EXIT_APP, "Button", {392, 6, 16, 13}}}},
        {IDD_SPLASH, {277, 133}, {}},
        {IDD_RESULTS_PAGE, {277, 157},
         {{IDC_STATUS_LINE, "Static", {22, 0, 255, 21}},
          {IDC_PROGRESS_LINE, "Static", {0, 21, 277, 25}},
          {IDC_COUNT_LINE, "Static", {0, 46, 277, 21}},
          {IDC_RESULTS_LIST, "SysListView32", {0, 67, 277, 89}}}},
        {IDD_SETTINGS_PAGE, {277, 157},
         {{IDC_START_WITH_WINDOWS, "Button", {25, 51, 9, 8}},
          {IDC_SCAN_ON_START, "Button", {25, 61, 9, 8}},
          {IDC_REMOVE_AFTER_SCAN, "Button", {25, 71, 9, 8}},
          {IDC_KEEP_LOG, "Button", {25, 81, 9, 8}},
          {IDC_DATABASE_PATH, "Edit", {10, 123, 242, 12}},
          {IDC_BROWSE_DATABASE, "Button", {252, 123, 13, 12}},
          {IDC_APPLY, "Button", {157, 136, 54, 16}},
          {IDC_CANCEL_CHANGES, "Button", {211, 136, 54, 16}},
          {IDC_BACK_PREVIOUS, "Button", {10, 136, 55, 16}}}},
        {IDD_UPDATE, {274, 38}, {{IDC_UPDATE_MESSAGE, "Static", {0, 0, 274, 38}}}},
    };
    return templates;
}

// Creates a template as a child of a hidden host (pop-ups are owned by it).
class TemplateWindow {
public:
    explicit TemplateWindow(int id) : dialog_(id) {
        host_ = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
        dialog_.Create(host_);
    }
    ~TemplateWindow() {
        dialog_.Destroy();
        ::DestroyWindow(host_);
    }
    HWND Handle() const { return dialog_.Handle(); }

private:
    HWND host_ = nullptr;
    PlainDialog dialog_;
};

// Position and size are converted one by one, as the dialog manager does.
RECT ToPixels(HWND dialog, RECT units) {
    RECT rect = units;
    ::MapDialogRect(dialog, &rect);
    return {rect.left, rect.top, rect.left + rect.right, rect.top + rect.bottom};
}

}  // namespace

TEST(DialogTemplates, HoldEveryControlWhereTheWindowsExpectIt) {
    for (const Template& t : Templates()) {
        SCOPED_TRACE(testing::Message() << "template " << t.id);
        TemplateWindow window(t.id);
        ASSERT_NE(window.Handle(), nullptr);
        RECT client{};
        ::GetClientRect(window.Handle(), &client);
        const RECT size = ToPixels(window.Handle(), {0, 0, t.units.cx, t.units.cy});
        EXPECT_EQ(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom);
        for (const Control& c : t.controls) {
            SCOPED_TRACE(testing::Message() << "control " << c.id);
            HWND control = ::GetDlgItem(window.Handle(), c.id);
            ASSERT_NE(control, nullptr);
            char name[64] = {};
            ::GetClassNameA(control, name, sizeof(name));
            EXPECT_STRCASEEQ(name, c.windowClass);
            RECT placed{};
            ::GetWindowRect(control, &placed);
            ::MapWindowPoints(nullptr, window.Handle(), reinterpret_cast<POINT*>(&placed), 2);
            const RECT expected = ToPixels(window.Handle(), c.units);
            EXPECT_TRUE(::EqualRect(&placed, &expected))
                << placed.left << "," << placed.top << " " << placed.right << "," << placed.bottom;
        }
    }
}

// The pictures are drawn for "MS Sans Serif" 8 at 96 DPI: one dialog unit is
// 1.5 pixels across and 1.625 down, so a page covers its 414 x 255 picture.
TEST(DialogTemplates, PagesCoverTheirPictures) {
    TemplateWindow page(IDD_SETTINGS_PAGE);
    RECT client{};
    ::GetClientRect(page.Handle(), &client);
    EXPECT_EQ(client.right, 416);   // 277 units, rounded up
    EXPECT_EQ(client.bottom, 255);
}

TEST(StringTable, HoldsTheMessagesAsWritten) {
    struct Case { int id; const char* text; };
    const Case cases[] = {
        {IDS_ABOUTBOX, "&About Us..."},
        {IDS_NO_ITEMS, "No item found in Spyware/Adware detection list."},
        {IDS_BACKUP_DONE, "All selected items have been successfully added to the backup file\n%s"},
        {IDS_BACKUP_FAILED, "Unable to take backup of all selected files."},
        {IDS_ITEMS_REMOVED, "All selected items have been removed from your system successfully."},
        {IDS_REMOVE_FAILED, "Some selected items could not be removed. Their rows show \"Operation Failed\"."},
        {IDS_NOTHING_TO_BACKUP,
         "None of the selected items holds anything to back up (a running process is not saved). No backup file was "
         "made."},
    };
    for (const Case& c : cases) {
        char buffer[512] = {};
        ASSERT_GT(::LoadStringA(::GetModuleHandleA(nullptr), c.id, buffer, sizeof(buffer)), 0) << c.id;
        EXPECT_STREQ(buffer, c.text);
    }
}

// Each button's icons exist, are of one size and fit the button they are drawn on.
TEST(ButtonIcons, FitTheirButtons) {
    struct Case { int dialog; int button; int hot; int normal; };
    const Case cases[] = {
        {IDD_MAIN, IDC_SCAN_NOW, IDI_SCAN_NOW_HOT, IDI_SCAN_NOW},
        {IDD_MAIN, IDC_GET_UPDATE, IDI_GET_UPDATE_HOT, IDI_GET_UPDATE},
        {IDD_MAIN, IDC_SCAN_FOLDER, IDI_SCAN_FOLDER_HOT, IDI_SCAN_FOLDER},
        {IDD_MAIN, IDC_BACKUP, IDI_BACKUP_HOT, IDI_BACKUP},
        {IDD_MAIN, IDC_SETTINGS, IDI_SETTINGS_HOT, IDI_SETTINGS},
        {IDD_MAIN, IDC_DELETE, IDI_DELETE_HOT, IDI_DELETE},
        {IDD_MAIN, IDC_EXIT, IDI_EXIT_HOT, IDI_EXIT},
        {IDD_MAIN, IDC_STOP_SCAN, IDI_STOP_SCAN_HOT, IDI_STOP_SCAN},
        {IDD_MAIN, IDC_BACK, IDI_BACK_HOT, IDI_BACK},
        {IDD_MAIN, IDC_UPDATE, IDI_UPDATE_HOT, IDI_UPDATE},
        {IDD_MAIN, IDC_HELP_BUTTON, IDI_HELP_HOT, IDI_HELP},
        {IDD_MAIN, IDC_ABOUT, IDI_ABOUT_HOT, IDI_ABOUT},
        {IDD_MAIN, IDC_MINIMIZE, IDI_MINIMIZE_HOT, IDI_MINIMIZE},
        {IDD_MAIN, IDC_EXIT_APP, IDI_EXIT_APP_HOT, IDI_EXIT_APP},
        {IDD_ABOUTBOX, IDCANCEL, IDI_CLOSE_HOT, IDI_CLOSE},
        {IDD_SETTINGS_PAGE, IDC_BROWSE_DATABASE, IDI_BROWSE_HOT, 0},
        {IDD_SETTINGS_PAGE, IDC_APPLY, IDI_APPLY_HOT, IDI_APPLY},
        {IDD_SETTINGS_PAGE, IDC_CANCEL_CHANGES, IDI_CANCEL_CHANGES_HOT, IDI_CANCEL_CHANGES},
        {IDD_SETTINGS_PAGE, IDC_BACK_PREVIOUS, IDI_BACK_PREVIOUS_HOT, IDI_BACK_PREVIOUS},
    };
    std::map<int, std::unique_ptr<TemplateWindow>> windows;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button);
        auto& window = windows[c.dialog];
        if (!window) window = std::make_unique<TemplateWindow>(c.dialog);
        RECT button{};
        ::GetClientRect(::GetDlgItem(window->Handle(), c.button), &button);
        SIZE sizes[2] = {};
        for (int i = 0; i < 2; ++i) {
            const int id = i == 0 ? c.hot : c.normal;
            if (id == 0) continue;
            HICON icon = static_cast<HICON>(
                ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
            ASSERT_NE(icon, nullptr) << id;
            ICONINFO info{};
            ASSERT_TRUE(::GetIconInfo(icon, &info));
            ::DeleteObject(info.hbmColor);
            ::DeleteObject(info.hbmMask);
            ::DestroyIcon(icon);
            sizes[i] = {static_cast<LONG>(info.xHotspot * 2), static_cast<LONG>(info.yHotspot * 2)};
            EXPECT_LE(sizes[i].cx, button.right) << id;
            EXPECT_LE(sizes[i].cy, button.bottom) << id;
            EXPECT_GE(sizes[i].cx, button.right - 8) << id << " leaves too much of the button empty";
        }
        if (c.normal) {
            EXPECT_EQ(sizes[0].cx, sizes[1].cx);
            EXPECT_EQ(sizes[0].cy, sizes[1].cy);
        }
    }
}

TEST(Bitmaps, HaveTheSizesTheControlsCutThemInto) {
    struct Case { int id; LONG width; LONG height; };
    const Case cases[] = {{IDB_TREE_IMAGES, 80, 16}, {IDB_HEADER_CHECKS, 48, 16}, {IDB_STATUS_PICTURE, 34, 34}};
    for (const Case& c : cases) {
        HBITMAP bitmap = ::LoadBitmapA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(c.id));
        ASSERT_NE(bitmap, nullptr) << c.id;
        BITMAP info{};
        ::GetObjectA(bitmap, sizeof(info), &info);
        ::DeleteObject(bitmap);
        EXPECT_EQ(info.bmWidth, c.width) << c.id;
        EXPECT_EQ(info.bmHeight, c.height) << c.id;
    }
    HICON program = static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME),
                                                    IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    EXPECT_NE(program, nullptr);
    ::DestroyIcon(program);
}
