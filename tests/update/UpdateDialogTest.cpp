// The update window run modally against a real HTTP server on 127.0.0.1:
// the status texts it shows, how it ends, the path it hands back and the
// question through the prompt seam.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ColorEdit.h"
#include "database/ThreatDatabase.h"
#include "platform/Text.h"
#include "resource.h"
#include "support/LocalHttpServer.h"
#include "support/Scratch.h"
#include "support/ScriptedPrompt.h"
#include "support/TestWindows.h"
#include "update/DatabaseUpdate.h"
#include "update/UpdateWording.h"
#include "update/UpdateDialog.h"

using testing_support::LocalHttpServer;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using testing_support::ScriptedPrompt;

namespace {

std::string Scrambled(std::string text) {
    ScrambleBytes(text);
    return text;
}

const std::string kFreshDatabase = Scrambled(
    "<?xml version=\"1.0\"?>\n<NA>\n"
    "<SW NAME=\"Fresh One\"><FILES><FILE NAME=\"one.exe\" PATH=\"WinDir\\one.exe\"/></FILES></SW>\n"
    "</NA>\n");
const std::string kOldDatabase = Scrambled("<NA><SW NAME=\"Old\"/></NA>");

// Records every text set into the status line of the window under test on
// this thread, while the window's thread is blocked inside the update.
class StatusRecorder {
public:
    StatusRecorder() {
        current_ = this;
        hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &StatusRecorder::Hook, nullptr, ::GetCurrentThreadId());
    }
    ~StatusRecorder() {
        ::UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    StatusRecorder(const StatusRecorder&) = delete;
    StatusRecorder& operator=(const StatusRecorder&) = delete;

    std::vector<std::string> shown;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && current_ && message->message == WM_SETTEXT && message->lParam &&
            ::GetDlgCtrlID(message->hwnd) == IDC_UPDATE_MESSAGE) {
            current_->shown.emplace_back(reinterpret_cast<const char*>(message->lParam));
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline StatusRecorder* current_ = nullptr;
    HHOOK hook_ = nullptr;
};

using Texts = std::vector<std::string>;

class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server.Port(), 0u) << "the HTTP server helper did not start"; }

    void PublishPage(const std::string& body) const {
        server.Publish(kUpdatePagePath, "<html><body>\r\n" + body + "\r\n</body></html>\r\n");
    }
    // Runs the window modally for the database in use at `current`, with the
    // scratch folder standing for the program's folder.
    INT_PTR Run(CUpdateDialog& dialog, HWND owner = nullptr) {
        framework::ScopedPrompt scope(prompt);
        return dialog.DoModal(owner);
    }
    CUpdateDialog MakeDialog(const std::string& current) {
        return CUpdateDialog(current, server.Address() + kUpdatePagePath, program.Path());
    }

    LocalHttpServer server;
    ScratchFolder program;
    ScriptedPrompt prompt;
    StatusRecorder statuses;
};

}  // namespace

TEST_F(UpdateDialogTest, NewDatabaseEndsWithOkAndItsPath) {
    program.WriteFile("new-pests.db", kOldDatabase);  // an older download, replaced
    server.PublishSigned("/db/new-pests.db", kFreshDatabase);
    PublishPage("  " + server.Address() + "/DB/New-Pests.DB  ");

    CUpdateDialog dialog = MakeDialog("C:\\Program Files\\Vorlund\\pests03-22-04.db");
    EXPECT_EQ(Run(dialog), IDOK);
    EXPECT_EQ(dialog.targetPath, program / "new-pests.db");
    EXPECT_EQ(ReadFileBytes(dialog.targetPath), kFreshDatabase);
    EXPECT_EQ(statuses.shown,
              Texts({wording::kChecking, wording::kDownloading, wording::kSettingPaths, wording::kComplete}));
    EXPECT_TRUE(prompt.Log().empty());
}

TEST_F(UpdateDialogTest, FailuresEndWithCancelAfterTheirText) {
    struct Case {
        const char* name;
        bool serverRunning;
        const char* served;  // what the database address answers; null: nothing (404)
        bool signedServed;   // whether its signature is published beside it
        const char* finalText;
    };
    const Case cases[] = {
        {"download missing", true, nullptr, false, wording::kDownloadFailed},
        {"not a database", true, "<html><body>Not Found</body></html>", true, wording::kDownloadFailed},
        {"unsigned database", true, kFreshDatabase.c_str(), false, wording::kNotVerified},
        {"no server", false, nullptr, false, wording::kNoConnection},  // last: it stops the server
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = program.WriteFile("new-pests.db", kOldDatabase);
        const std::string path = "/case" + std::to_string(index++) + "/new-pests.db";
        if (c.served && c.signedServed) server.PublishSigned(path, c.served);
        if (c.served && !c.signedServed) server.Publish(path, c.served);
        PublishPage(server.Address() + path);
        if (!c.serverRunning) server.Stop();
        statuses.shown.clear();

        CUpdateDialog dialog = MakeDialog("C:\\Program Files\\Vorlund\\pests03-22-04.db");
        EXPECT_EQ(Run(dialog), IDCANCEL);
        EXPECT_EQ(dialog.targetPath, "");
        EXPECT_EQ(ReadFileBytes(target), kOldDatabase) << "the file in place stays as it was";
        Texts expected{wording::kChecking};
        if (c.serverRunning) expected.push_back(wording::kDownloading);
        expected.push_back(c.finalText);
        EXPECT_EQ(statuses.shown, expected);
    }
}

TEST_F(UpdateDialogTest, SameNameIsAskedThroughThePrompt) {
    const std::string current = program.WriteFile("Pests-New.DB", kOldDatabase);
    server.PublishSigned("/db/pests-new.db", kFreshDatabase);
    PublishPage(server.Address() + "/db/pests-new.db");

    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        prompt = ScriptedPrompt();
        prompt.AnswerMessage(answer);
        statuses.shown.clear();

        CUpdateDialog dialog = MakeDialog(current);
        EXPECT_EQ(Run(dialog), answer == IDYES ? IDOK : IDCANCEL);
        ASSERT_EQ(prompt.Log().size(), 1u);
        EXPECT_EQ(prompt.Log()[0].kind, ScriptedPrompt::Kind::MessageBox);
        EXPECT_EQ(prompt.Log()[0].text, wording::kAlreadyUpdated);
        EXPECT_EQ(prompt.Log()[0].caption, wording::kAlreadyUpdatedCaption);
        EXPECT_EQ(prompt.Log()[0].flags,
                  static_cast<unsigned>(MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST | MB_SETFOREGROUND));
        if (answer == IDYES) {
            EXPECT_EQ(statuses.shown,
                      Texts({wording::kChecking, wording::kDownloading, wording::kSettingPaths, wording::kComplete}));
            EXPECT_TRUE(platform::EqualsNoCase(dialog.targetPath, current));
            EXPECT_EQ(ReadFileBytes(current), kFreshDatabase);
        } else {
            EXPECT_EQ(statuses.shown, Texts({wording::kChecking, wording::kNotAvailable}));
            EXPECT_EQ(dialog.targetPath, "");
            EXPECT_EQ(ReadFileBytes(current), kOldDatabase);
        }
    }
}

// Watches, from a thread of its own, whether the update window and its owner
// repaint while the update waits on a silent server: once the server has the
// request, it invalidates both windows and notes whether both were painted
// again before the server saw the connection closed.
class PaintProbe {
public:
    PaintProbe(const LocalHttpServer& server, HWND owner)
        : server_(server), owner_(owner), uiThread_(::GetCurrentThreadId()) {
        thread_ = ::CreateThread(nullptr, 0, &PaintProbe::Run, this, 0, nullptr);
    }
    ~PaintProbe() { Join(); }
    // Waits until the probe has finished watching.
    void Join() {
        if (!thread_) return;
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
        thread_ = nullptr;
    }
    PaintProbe(const PaintProbe&) = delete;
    PaintProbe& operator=(const PaintProbe&) = delete;

    // Read after Join.
    bool sawRequest = false;
    bool paintedWhileWaiting = false;

private:
    static DWORD WINAPI Run(void* self) {
        static_cast<PaintProbe*>(self)->Watch();
        return 0;
    }

    static BOOL CALLBACK FindUpdateWindow(HWND window, LPARAM found) {
        if (::GetDlgItem(window, IDC_UPDATE_MESSAGE)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }

    bool ConnectionClosed() const { return server_.Requests().find("closed by the client") != std::string::npos; }

    void Watch() {
        HWND dialog = nullptr;
        for (int tries = 0; tries < 600 && !(dialog && sawRequest); ++tries) {
            ::Sleep(50);
            ::EnumThreadWindows(uiThread_, &PaintProbe::FindUpdateWindow, reinterpret_cast<LPARAM>(&dialog));
            sawRequest = server_.Requests().find("GET /update/update.htm") != std::string::npos;
        }
        if (!dialog || !sawRequest) return;
        ::InvalidateRect(dialog, nullptr, TRUE);
        ::InvalidateRect(owner_, nullptr, TRUE);
        for (int tries = 0; tries < 600 && !ConnectionClosed(); ++tries) {
            if (!::GetUpdateRect(dialog, nullptr, FALSE) && !::GetUpdateRect(owner_, nullptr, FALSE)) {
                paintedWhileWaiting = !ConnectionClosed();
                return;
            }
            ::Sleep(20);
        }
    }

    const LocalHttpServer& server_;
    HWND owner_;
    DWORD uiThread_;
    HANDLE thread_ = nullptr;
};

TEST_F(UpdateDialogTest, SilentServerEndsTheUpdateWhileBothWindowsKeepPainting) {
    testing_support::HostWindow owner;
    PublishPage(server.Address() + "/db/new-pests.db");
    server.SetRules("/update/update.htm silent\n");

    CUpdateDialog dialog = MakeDialog("C:\\Program Files\\Vorlund\\pests03-22-04.db");
    dialog.networkTimeoutMs = 5000;
    PaintProbe probe(server, owner.Get());
    EXPECT_EQ(Run(dialog, owner.Get()), IDCANCEL);
    probe.Join();
    EXPECT_TRUE(probe.sawRequest);
    EXPECT_TRUE(probe.paintedWhileWaiting) << "the windows were not painted while the update waited";
    EXPECT_EQ(statuses.shown, Texts({wording::kChecking, wording::kNoConnection}));
    EXPECT_EQ(dialog.targetPath, "");
}

TEST(UpdateDialogWindow, ColouredLineAndDraggedAnywhere) {
    testing_support::HostWindow host;
    // Nothing listens at the page address; the test ends before the timer would start the update.
    CUpdateDialog dialog("C:\\pests03-22-04.db", "http://127.0.0.1:9/update/update.htm", "C:\\");
    ASSERT_TRUE(dialog.Create(host.Get()));
    HWND label = dialog.Item(IDC_UPDATE_MESSAGE);
    EXPECT_NE(dynamic_cast<CColorLabel*>(framework::CControl::FromHandle(label)), nullptr);
    char text[64] = "";
    ::GetWindowTextA(label, text, sizeof(text));
    EXPECT_STREQ(text, wording::kChecking);

    RECT rect{};
    ::GetWindowRect(label, &rect);
    const LPARAM points[] = {MAKELPARAM(rect.left + 2, rect.top + 2),
                             MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2)};
    for (const LPARAM point : points) {
        EXPECT_EQ(::SendMessageA(label, WM_NCHITTEST, 0, point), HTTRANSPARENT) << "the line lets presses through";
        EXPECT_EQ(::SendMessageA(dialog.Handle(), WM_NCHITTEST, 0, point), HTCAPTION);
    }
    dialog.Destroy();
}
