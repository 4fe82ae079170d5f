// The settings page on the virtual display: what it shows, Apply into the
// store, the registry and the start-up entry, leaving without applying, and
// browsing. The store uses a product name of the tests' own, so the program's
// real settings and start-up entry are never touched.

#include <windows.h>
#include <commdlg.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "controls/ColorEdit.h"
#include "controls/IconButton.h"
#include "framework/Product.h"
#include "platform/Registry.h"
#include "resource.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsStore.h"
#include "support/Pump.h"
#include "support/Scratch.h"
#include "support/ScriptedPrompt.h"
#include "support/TestWindows.h"

using testing_support::HostWindow;
using testing_support::ScratchRegistryKey;
using testing_support::ScriptedPrompt;

namespace {

const char kTestProduct[] = "Vorlund Settings Page Test";
const char kTestKey[] = "SOFTWARE\\Vorlund Settings Page Test";
// A start-up entry of another program, which the page must leave alone.
const char kOtherRunValue[] = "Vorlund Settings Page Test Neighbour";

const int kOptionIds[] = {IDC_START_WITH_WINDOWS, IDC_SCAN_ON_START, IDC_REMOVE_AFTER_SCAN, IDC_KEEP_LOG};

bool ReadRunValue(const char* name, std::string& data) {
    return platform::RegReadString(HKEY_CURRENT_USER, kRunKeyPath, name, data);
}

// Stands for the main window: the page's owner and its parent frame. Counts
// the UM_SETTINGS_CLOSED messages that reach it.
class OwnerWindow {
public:
    OwnerWindow() { ::SetWindowSubclass(host_.Get(), &OwnerWindow::Proc, 1, reinterpret_cast<DWORD_PTR>(this)); }
    ~OwnerWindow() { ::RemoveWindowSubclass(host_.Get(), &OwnerWindow::Proc, 1); }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;

    HWND Get() const { return host_.Get(); }
    const HostWindow& Host() const { return host_; }
    // Lets the posted messages arrive, then the number of closes so far.
    int Closes() {
        testing_support::PumpPending();
        return closes_;
    }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
        if (message == UM_SETTINGS_CLOSED && wParam == 0 && lParam == 0) ++reinterpret_cast<OwnerWindow*>(data)->closes_;
        return ::DefSubclassProc(window, message, wParam, lParam);
    }

    HostWindow host_;
    int closes_ = 0;
};

// Removes the test product's start-up entry and its neighbour before and
// after a test (after the store, which saves once more when it goes).
class RunValues {
public:
    RunValues() { Remove(); }
    ~RunValues() { Remove(); }
    RunValues(const RunValues&) = delete;
    RunValues& operator=(const RunValues&) = delete;

private:
    static void Remove() {
        platform::RegDeleteRunValue(HKEY_CURRENT_USER, kRunKeyPath, kTestProduct);
        platform::RegDeleteRunValue(HKEY_CURRENT_USER, kRunKeyPath, kOtherRunValue);
    }
};

class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.startWithWindows = false;
        store.scanOnStart = true;
        store.removeAfterScan = false;
        store.keepLog = true;
        store.databasePath = "C:\\Stored\\pests03-22-04.db";
        ASSERT_TRUE(testing_support::OpenIn(page, owner.Host()));
    }

    void Click(int id) { ::SendMessageA(page.Item(id), BM_CLICK, 0, 0); }
    // Clicks a check box as the pointer would, inside its box.
    void Toggle(int id) {
        HWND box = page.Item(id);
        ::SendMessageA(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        ::SendMessageA(box, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    }
    void TypePath(const std::string& text) { ::SetDlgItemTextA(page.Handle(), IDC_DATABASE_PATH, text.c_str()); }

    // The page shows the four flags and the path of the store.
    void ExpectShowsStore() {
        const bool flags[] = {store.startWithWindows, store.scanOnStart, store.removeAfterScan, store.keepLog};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(page.OptionChecked(kOptionIds[i]), flags[i] ? 1 : 0) << kOptionIds[i];
        EXPECT_EQ(page.PathText(), store.databasePath);
    }

    RunValues runValues;
    ScratchRegistryKey key{kTestKey};
    CSettingsStore store{kTestProduct, kDefaultDatabaseName};
    OwnerWindow owner;
    CSettingsPage page{store, owner.Get()};
};

}  // namespace

TEST_F(SettingsPageTest, OpensWithTheStoredValuesIconsAndTooltips) {
    ExpectShowsStore();
    EXPECT_NE(page.BackgroundBitmap(), nullptr);
    EXPECT_EQ(page.BackgroundSize().cx, 414);

    const struct {
        int id;
        const char* tip;
        bool hasNormalIcon;
    } buttons[] = {
        {IDC_BROWSE_DATABASE, "Browse for Database file...", false},
        {IDC_APPLY, "Apply Settings", true},
        {IDC_CANCEL_CHANGES, "Cancel Changes", true},
        {IDC_BACK_PREVIOUS, "Back to previous screen", true},
    };
    for (const auto& b : buttons) {
        auto* button = dynamic_cast<CIconButton*>(framework::CControl::FromHandle(page.Item(b.id)));
        ASSERT_NE(button, nullptr) << b.id;
        EXPECT_EQ(button->ToolTip().Text(1), b.tip);
        EXPECT_NE(button->HotIconSize().cx, 0) << b.id;
        EXPECT_EQ(button->NormalIconSize().cx != 0, b.hasNormalIcon) << b.id;
    }
    auto* edit = dynamic_cast<CColorEdit*>(framework::CControl::FromHandle(page.Item(IDC_DATABASE_PATH)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->ToolTip().Text(0), std::string(kProductName) + " Spyware Database file");
    for (int id : kOptionIds) EXPECT_NE(dynamic_cast<CFlatCheckBox*>(framework::CControl::FromHandle(page.Item(id))), nullptr);
    EXPECT_EQ(owner.Closes(), 0);
}

TEST_F(SettingsPageTest, ApplyStoresEverythingAndSetsOrRemovesTheStartUpEntry) {
    ASSERT_TRUE(platform::RegWriteString(HKEY_CURRENT_USER, kRunKeyPath, kOtherRunValue, "\"C:\\Other\\other.exe\""));

    // Every option flipped and a new path typed: start-up turned on.
    for (int id : kOptionIds) Toggle(id);
    TypePath("D:\\Elsewhere\\fresh.db");
    Click(IDC_APPLY);
    EXPECT_EQ(owner.Closes(), 1);
    EXPECT_TRUE(store.startWithWindows);
    EXPECT_FALSE(store.scanOnStart);
    EXPECT_TRUE(store.removeAfterScan);
    EXPECT_FALSE(store.keepLog);
    EXPECT_EQ(store.databasePath, "D:\\Elsewhere\\fresh.db");
    const struct {
        const char* name;
        const char* text;
    } values[] = {{"ras", "true"}, {"ssa", "false"}, {"rsa", "true"}, {"cloes", "false"}, {"db", "D:\\Elsewhere\\fresh.db"}};
    for (const auto& v : values) {
        std::string text;
        EXPECT_TRUE(key.Read(v.name, text)) << v.name;
        EXPECT_EQ(text, v.text) << v.name;
    }
    std::string data;
    ASSERT_TRUE(ReadRunValue(kTestProduct, data));
    EXPECT_EQ(data, "\"" + platform::GetModuleFolder(true) + "\"");

    // Start-up turned off again: only the program's own entry goes.
    Toggle(IDC_START_WITH_WINDOWS);
    Click(IDC_APPLY);
    EXPECT_EQ(owner.Closes(), 2);
    EXPECT_FALSE(store.startWithWindows);
    EXPECT_FALSE(ReadRunValue(kTestProduct, data));
    ASSERT_TRUE(ReadRunValue(kOtherRunValue, data));
    EXPECT_EQ(data, "\"C:\\Other\\other.exe\"");
    std::string ras;
    EXPECT_TRUE(key.Read("ras", ras));
    EXPECT_EQ(ras, "false");
}

TEST_F(SettingsPageTest, LeavingWithoutApplyKeepsTheStoreAndTheNextShowHasTheStoredValues) {
    const int exits[] = {IDC_CANCEL_CHANGES, IDC_BACK_PREVIOUS, IDCANCEL};
    int closes = 0;
    for (int exit : exits) {
        SCOPED_TRACE(exit);
        for (int id : kOptionIds) Toggle(id);
        TypePath("C:\\Typed\\but-not-applied.db");
        if (exit == IDCANCEL) {
            // the cancel command
            ::SendMessageA(page.Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        } else {
            Click(exit);
        }
        EXPECT_EQ(owner.Closes(), ++closes);
        EXPECT_FALSE(store.startWithWindows);
        EXPECT_TRUE(store.scanOnStart);
        EXPECT_FALSE(store.removeAfterScan);
        EXPECT_TRUE(store.keepLog);
        EXPECT_EQ(store.databasePath, "C:\\Stored\\pests03-22-04.db");

        // The main window hides the page and reloads it; the next show has the stored state.
        page.ReloadFromStore();
        ExpectShowsStore();
    }
    std::string text;
    EXPECT_FALSE(key.Read("ras", text)) << "nothing was saved";
    EXPECT_FALSE(key.Read("db", text));
    EXPECT_FALSE(ReadRunValue(kTestProduct, text));
}

TEST_F(SettingsPageTest, BrowseShowsTheChoiceButStoresNothing) {
    ScriptedPrompt prompt;
    framework::ScopedPrompt scope(prompt);
    prompt.AnswerFile(false);                              // cancelled
    prompt.AnswerFile(true, "C:\\Chosen\\newer-pests.db");  // chosen

    TypePath("C:\\Typed\\start.db");
    Click(IDC_BROWSE_DATABASE);
    EXPECT_EQ(page.PathText(), "C:\\Typed\\start.db") << "a cancelled browse changes nothing";
    Click(IDC_BROWSE_DATABASE);
    EXPECT_EQ(page.PathText(), "C:\\Chosen\\newer-pests.db");

    ASSERT_EQ(prompt.Log().size(), 2u);
    for (const ScriptedPrompt::Shown& shown : prompt.Log()) {
        EXPECT_EQ(shown.kind, ScriptedPrompt::Kind::OpenFile);
        EXPECT_EQ(shown.text, "C:\\Typed\\start.db") << "the typed path is the initial file";
        EXPECT_EQ(shown.caption, "All Files(*.*)|*.db||");
        EXPECT_EQ(shown.flags, static_cast<unsigned>(OFN_FILEMUSTEXIST));
    }
    EXPECT_EQ(owner.Closes(), 0);
    EXPECT_EQ(store.databasePath, "C:\\Stored\\pests03-22-04.db");

    Click(IDC_BACK_PREVIOUS);
    EXPECT_EQ(owner.Closes(), 1);
    EXPECT_EQ(store.databasePath, "C:\\Stored\\pests03-22-04.db");
    page.ReloadFromStore();
    EXPECT_EQ(page.PathText(), "C:\\Stored\\pests03-22-04.db");
}

TEST_F(SettingsPageTest, EmptyPathIsStoredEmptyAndReadsBackAsTheDefault) {
    TypePath("");
    Click(IDC_APPLY);
    EXPECT_EQ(owner.Closes(), 1);
    EXPECT_EQ(store.databasePath, "");
    std::string db = "unchanged";
    EXPECT_TRUE(key.Read("db", db));
    EXPECT_EQ(db, "");

    CSettingsStore nextStart(kTestProduct, kDefaultDatabaseName);
    EXPECT_EQ(nextStart.databasePath, platform::GetModuleFolder(false) + "\\" + kDefaultDatabaseName);
}
