// The main window in this process, on a scratch database: what reaches the
// controls inside its page frame.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/MainWindow.h"
#include "database/ThreatDatabase.h"
#include "results/ResultsPage.h"
#include "support/Scratch.h"
#include "support/TestWindows.h"

namespace {

using testing_support::Canvas;
using testing_support::ScratchFolder;
using testing_support::ScratchRegistryKey;

// The program's settings for one test: a database that loads, no scan at start.
struct MainWindowRig {
    MainWindowRig() {
        std::string doc = "<NA><SW NAME=\"Rig Pest\"><FILES><FILE NAME=\"vorlund-rig.dll\" PATH=\"" +
                          scratch / "absent" + "\"/></FILES></SW></NA>";
        ScrambleBytes(doc);
        settings.Write("db", scratch.WriteFile("rig.db", doc).c_str());
        settings.Write("ssa", "false");
        settings.Write("ras", "false");
        created = window.Create(nullptr);
    }
    ~MainWindowRig() { window.Destroy(); }

    ScratchFolder scratch;
    ScratchRegistryKey settings{"SOFTWARE\\Vorlund v3.2"};
    CMainWindow window;
    bool created = false;
};

}  // namespace

// The system tells top-level windows of a colour change; the results list
// sits in a page inside the page frame and must hear of it too.
TEST(MainWindow, SystemColourChangeReachesTheResultsList) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.created);
    CCheckHeaderCtrl& header = rig.window.Results().List().Header();
    RECT item{};
    ::SendMessageA(header.Handle(), HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const auto paintedColour = [&] {
        Canvas canvas(item.right, item.bottom);
        header.Paint(canvas.Dc(), item);
        return canvas.At(item.left + 3, item.top + 3);
    };
    ASSERT_EQ(paintedColour(), 0xC3D3D2u);  // the header's own colours until then

    ::SendMessageA(rig.window.Handle(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(paintedColour(), ::GetSysColor(COLOR_BTNFACE));
}

// The system menu ends with "About Us..." (0x0010), "Restore from Backup..."
// (0x0020) and "Ignored Items..." (0x0030).
TEST(MainWindow, SystemMenuOffersAboutRestoreAndIgnoredItems) {
    MainWindowRig rig;
    ASSERT_TRUE(rig.created);
    const HMENU menu = ::GetSystemMenu(rig.window.Handle(), FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 3);
    const struct {
        int fromEnd;
        UINT id;
        const char* text;
    } items[] = {{3, 0x0010u, nullptr}, {2, 0x0020u, "Restore from Backup..."}, {1, 0x0030u, "Ignored Items..."}};
    for (const auto& item : items) {
        EXPECT_EQ(::GetMenuItemID(menu, count - item.fromEnd), item.id);
        if (item.text == nullptr) continue;
        char text[64] = "";
        ::GetMenuStringA(menu, count - item.fromEnd, text, sizeof(text), MF_BYPOSITION);
        EXPECT_STREQ(text, item.text);
    }
}
