// The dialog and control bases: binding to windows, routing through the
// static tables, reflection to attached controls, and the prompt seam.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/Control.h"
#include "framework/Dialog.h"
#include "framework/Prompt.h"
#include "resource.h"
#include "support/Pump.h"
#include "support/Scratch.h"
#include "support/ScriptedPrompt.h"
#include "support/TestWindows.h"

using testing_support::HostWindow;

namespace {

constexpr UINT kPing = WM_APP + 1;
constexpr UINT kDestroyMe = WM_APP + 2;

// Counts what reaches it through its table.
class TableDialog : public framework::CDialog {
public:
    TableDialog() : CDialog(IDD_UPDATE) {}
    int inits = 0;
    int destroyed = 0;
    std::vector<WPARAM> pings;
    int messageClicks = 0;
    int otherCodes = 0;
    int notifications = 0;

private:
    BOOL OnInitDialog() override {
        ++inits;
        return FALSE;
    }
    void OnDestroyed() override { ++destroyed; }
    LRESULT OnPing(WPARAM wParam, LPARAM) {
        pings.push_back(wParam);
        return 77;
    }
    LRESULT OnDestroyMe(WPARAM, LPARAM) {
        ::DestroyWindow(Handle());
        return 5;
    }
    LRESULT OnHitTest(WPARAM, LPARAM) {
        PassToDefault();
        return HTCAPTION;
    }
    void OnMessageClicked() { ++messageClicks; }
    void OnMessageDoubleClicked() { ++otherCodes; }
    LRESULT OnCustomNotify(NMHDR*) {
        ++notifications;
        return 3;
    }
    static const framework::MessageEntry<TableDialog> kMessages[];
    bool OnMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) override;
};

const framework::MessageEntry<TableDialog> TableDialog::kMessages[] = {
    {kPing, &TableDialog::OnPing},
    {kDestroyMe, &TableDialog::OnDestroyMe},
    {WM_NCHITTEST, &TableDialog::OnHitTest},
    {WM_COMMAND, IDC_UPDATE_MESSAGE, STN_CLICKED, &TableDialog::OnMessageClicked},
    {WM_COMMAND, IDC_UPDATE_MESSAGE, STN_DBLCLK, &TableDialog::OnMessageDoubleClicked},
    {WM_NOTIFY, IDC_UPDATE_MESSAGE, 123u, &TableDialog::OnCustomNotify},
};

bool TableDialog::OnMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
    return framework::RouteMessage(this, kMessages, m, w, l, r) || CDialog::OnMessage(m, w, l, r);
}

// A control that answers double clicks reflected from its parent and counts
// the mouse moves it passes on.
class CountingControl : public framework::CControl {
public:
    int reflectedDoubleClicks = 0;
    int moves = 0;
    int attached = 0;

private:
    void OnAttached() override { ++attached; }
    void OnDoubleClicked() { ++reflectedDoubleClicks; }
    LRESULT OnMouseMove(WPARAM, LPARAM) {
        ++moves;
        return Default();
    }
    static const framework::MessageEntry<CountingControl> kMessages[];
    bool OnMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) override;
};

const framework::MessageEntry<CountingControl> CountingControl::kMessages[] = {
    {framework::Reflected(WM_COMMAND), 0, STN_DBLCLK, &CountingControl::OnDoubleClicked},
    {WM_MOUSEMOVE, &CountingControl::OnMouseMove},
};

bool CountingControl::OnMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
    return framework::RouteMessage(this, kMessages, m, w, l, r);
}

// Ends itself from its own message loop with the id of the button "pressed".
class ModalDialog : public framework::CDialog {
public:
    ModalDialog() : CDialog(IDD_UPDATE) {}

private:
    BOOL OnInitDialog() override {
        ::PostMessageA(Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return FALSE;
    }
    void OnCancel() { EndDialog(42); }
    static const framework::MessageEntry<ModalDialog> kMessages[];
    bool OnMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) override;
};

const framework::MessageEntry<ModalDialog> ModalDialog::kMessages[] = {
    {WM_COMMAND, IDCANCEL, BN_CLICKED, &ModalDialog::OnCancel},
};

bool ModalDialog::OnMessage(UINT m, WPARAM w, LPARAM l, LRESULT& r) {
    return framework::RouteMessage(this, kMessages, m, w, l, r) || CDialog::OnMessage(m, w, l, r);
}

void SendCommand(HWND dialog, int id, WORD code) {
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

}  // namespace

TEST(DialogBinding, BindsAtInitAndUnbindsAtDestruction) {
    HostWindow host;
    TableDialog dialog;
    ASSERT_TRUE(dialog.Create(host.Get()));
    EXPECT_EQ(dialog.inits, 1);
    EXPECT_NE(dialog.Handle(), nullptr);
    EXPECT_FALSE(dialog.Create(host.Get())) << "one window at a time";
    dialog.Destroy();
    EXPECT_EQ(dialog.Handle(), nullptr);
    EXPECT_EQ(dialog.destroyed, 1);
    ASSERT_TRUE(dialog.Create(host.Get())) << "the object can make a new window";
    EXPECT_EQ(dialog.inits, 2);
}

TEST(DialogBinding, AHandlerMayDestroyItsOwnWindow) {
    HostWindow host;
    TableDialog dialog;
    ASSERT_TRUE(dialog.Create(host.Get()));
    HWND window = dialog.Handle();
    ::SendMessageA(window, kDestroyMe, 0, 0);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(dialog.Handle(), nullptr);
    EXPECT_EQ(dialog.destroyed, 1);
}

TEST(DialogBinding, ModalRunReturnsTheEndResult) {
    ModalDialog dialog;
    EXPECT_EQ(dialog.DoModal(nullptr), 42);
    EXPECT_EQ(dialog.Handle(), nullptr);
}

TEST(MessageTable, RoutesMessagesCommandsAndNotifications) {
    HostWindow host;
    TableDialog dialog;
    ASSERT_TRUE(dialog.Create(host.Get()));
    HWND window = dialog.Handle();

    EXPECT_EQ(::SendMessageA(window, kPing, 9, 0), 77) << "a message's result is the handler's";
    EXPECT_EQ(dialog.pings, std::vector<WPARAM>{9});

    SendCommand(window, IDC_UPDATE_MESSAGE, STN_CLICKED);
    SendCommand(window, IDC_UPDATE_MESSAGE, STN_ENABLE);   // a code without an entry
    SendCommand(window, IDOK, STN_CLICKED);                // another control
    EXPECT_EQ(dialog.messageClicks, 1);
    EXPECT_EQ(dialog.otherCodes, 0);

    NMHDR header{::GetDlgItem(window, IDC_UPDATE_MESSAGE), IDC_UPDATE_MESSAGE, 123u};
    EXPECT_EQ(::SendMessageA(window, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)), 3);
    header.code = 124u;
    EXPECT_EQ(::SendMessageA(window, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)), 0);
    EXPECT_EQ(dialog.notifications, 1);

    // a handler that passes to default: the dialog manager answers
    RECT rect{};
    ::GetWindowRect(window, &rect);
    EXPECT_EQ(::SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(rect.left + 5, rect.top + 5)), HTCLIENT);
}

TEST(ControlBinding, ReflectedNotificationsGoToTheControlFirst) {
    HostWindow host;
    TableDialog dialog;
    ASSERT_TRUE(dialog.Create(host.Get()));
    CountingControl control;
    ASSERT_TRUE(control.Attach(dialog.Handle(), IDC_UPDATE_MESSAGE));
    EXPECT_EQ(control.attached, 1);
    EXPECT_EQ(framework::CControl::FromHandle(control.Handle()), &control);

    SendCommand(dialog.Handle(), IDC_UPDATE_MESSAGE, STN_DBLCLK);   // the control handles it
    SendCommand(dialog.Handle(), IDC_UPDATE_MESSAGE, STN_CLICKED);  // it does not: the dialog gets it
    EXPECT_EQ(control.reflectedDoubleClicks, 1);
    EXPECT_EQ(dialog.otherCodes, 0);
    EXPECT_EQ(dialog.messageClicks, 1);

    ::SendMessageA(control.Handle(), WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(control.moves, 1);
    EXPECT_FALSE(control.Attach(dialog.Handle(), IDC_UPDATE_MESSAGE)) << "already attached";
}

TEST(ControlBinding, DetachesWhileTheWindowLivesAndWhenItIsDestroyed) {
    HostWindow host;
    TableDialog dialog;
    ASSERT_TRUE(dialog.Create(host.Get()));
    HWND label = ::GetDlgItem(dialog.Handle(), IDC_UPDATE_MESSAGE);
    {
        CountingControl control;
        ASSERT_TRUE(control.Attach(dialog.Handle(), IDC_UPDATE_MESSAGE));
    }   // the destructor unsubclasses; the window goes on working
    EXPECT_EQ(framework::CControl::FromHandle(label), nullptr);
    ::SendMessageA(label, WM_MOUSEMOVE, 0, 0);
    ::SetWindowTextA(label, "still here");
    char text[32] = "";
    ::GetWindowTextA(label, text, sizeof(text));
    EXPECT_STREQ(text, "still here");

    CountingControl control;
    ASSERT_TRUE(control.Attach(dialog.Handle(), IDC_UPDATE_MESSAGE));
    dialog.Destroy();
    EXPECT_EQ(control.Handle(), nullptr);
    EXPECT_FALSE(control.AttachWindow(label));
}

// The program asks every question through Prompt(): the real prompt unless a
// scope installs another; scopes nest, and each puts back what it found.
TEST(PromptSeam, ScopesInstallNestAndRestoreThePrompt) {
    framework::IPrompt* const system = &framework::SystemPrompt();
    EXPECT_EQ(&framework::Prompt(), system);
    testing_support::ScriptedPrompt outer, inner;
    outer.AnswerMessage(IDYES);
    inner.AnswerMessage(IDNO);
    inner.AnswerFolder(framework::FolderChoice::Chosen, "C:\\scan");
    inner.AnswerFile(true, "C:\\db\\new.db");
    framework::FileDialogRequest request;
    request.filter = "All Files(*.*)|*.db||";
    request.initialFile = "C:\\db\\old.db";
    {
        // Asserted: a question asked of the real prompt would wait for a person.
        framework::ScopedPrompt outerScope(outer);
        ASSERT_EQ(&framework::Prompt(), &outer);
        {
            framework::ScopedPrompt innerScope(inner);
            ASSERT_EQ(&framework::Prompt(), &inner);
            // Every kind of question reaches the prompt installed last, and its answer comes back.
            EXPECT_EQ(framework::Prompt().MessageBox(nullptr, "Inner?", "Vorlund v3.2", MB_YESNO), IDNO);
            std::string folder = "C:\\old";
            EXPECT_EQ(framework::Prompt().BrowseForFolder(nullptr, "Select a folder to scan:", folder),
                      framework::FolderChoice::Chosen);
            EXPECT_EQ(folder, "C:\\scan");
            std::string file;
            EXPECT_TRUE(framework::Prompt().OpenFile(request, file));
            EXPECT_EQ(file, "C:\\db\\new.db");
            EXPECT_FALSE(framework::Prompt().SaveFile(request, file));
        }
        ASSERT_EQ(&framework::Prompt(), &outer) << "the inner scope puts the outer prompt back";
        EXPECT_EQ(framework::Prompt().MessageBox(nullptr, "Outer?", "Vorlund v3.2", MB_OKCANCEL), IDYES);
    }
    EXPECT_EQ(&framework::Prompt(), system) << "the outer scope puts the real prompt back";

    using Kind = testing_support::ScriptedPrompt::Kind;
    ASSERT_EQ(inner.Log().size(), 4u);
    EXPECT_EQ(inner.Log()[0].kind, Kind::MessageBox);
    EXPECT_EQ(inner.Log()[0].text, "Inner?");
    EXPECT_EQ(inner.Log()[0].caption, "Vorlund v3.2");
    EXPECT_EQ(inner.Log()[0].flags, static_cast<unsigned>(MB_YESNO));
    EXPECT_EQ(inner.Log()[1].kind, Kind::Folder);
    EXPECT_EQ(inner.Log()[2].kind, Kind::OpenFile);
    EXPECT_EQ(inner.Log()[2].text, "C:\\db\\old.db");
    EXPECT_EQ(inner.Log()[2].caption, "All Files(*.*)|*.db||");
    EXPECT_EQ(inner.Log()[3].kind, Kind::SaveFile);
    ASSERT_EQ(outer.Log().size(), 1u) << "nothing asked inside the inner scope reaches the outer prompt";
    EXPECT_EQ(outer.Log()[0].text, "Outer?");
    EXPECT_EQ(outer.Log()[0].flags, static_cast<unsigned>(MB_OKCANCEL));
}

TEST(PromptSeam, FileFiltersBecomeNulSeparatedLists) {
    EXPECT_EQ(framework::FilterFromBars("All Files(*.*)|*.db||"), std::string("All Files(*.*)\0*.db\0\0\0\0", 23));
    EXPECT_EQ(framework::FilterFromBars(""), "");
}

namespace {

// The first visible dialog of this process captioned `caption`, waited for
// up to ten seconds; null when none came.
HWND WaitForOwnDialog(const char* caption) {
    for (int i = 0; i < 1000; ++i) {
        HWND window = nullptr;
        while ((window = ::FindWindowExA(nullptr, window, "#32770", caption)) != nullptr) {
            DWORD process = 0;
            ::GetWindowThreadProcessId(window, &process);
            if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window)) return window;
        }
        ::Sleep(10);
    }
    return nullptr;
}

std::string CurrentFolder() {
    char folder[MAX_PATH] = "";
    ::GetCurrentDirectoryA(sizeof(folder), folder);
    return folder;
}

}  // namespace

TEST(PromptSeam, TheRealFileDialogsLeaveTheCurrentFolderWhereItWas) {
    testing_support::ScratchFolder here, there;
    const std::string previous = CurrentFolder();
    ASSERT_TRUE(::SetCurrentDirectoryA(here.Path().c_str()));
    struct Case {
        bool save;
        const char* caption;
    };
    for (const Case c : {Case{false, "Open"}, Case{true, "Save As"}}) {
        SCOPED_TRACE(c.caption);
        const std::string chosen = there.WriteFile("chosen.zip", "archive");
        std::atomic<bool> answered{false};
        std::thread user([&] {
            const HWND dialog = WaitForOwnDialog(c.caption);
            if (dialog == nullptr) return;
            ::SetDlgItemTextA(dialog, 1148, chosen.c_str());
            ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            answered = true;
        });
        framework::FileDialogRequest request;
        request.filter = "Backup (*.zip)|*.zip||";
        request.flags = c.save ? 0 : OFN_FILEMUSTEXIST;
        std::string path;
        const bool chose = c.save ? framework::SystemPrompt().SaveFile(request, path)
                                  : framework::SystemPrompt().OpenFile(request, path);
        user.join();
        ASSERT_TRUE(answered);
        EXPECT_TRUE(chose);
        EXPECT_TRUE(path == chosen || (c.save && path == chosen.substr(0, chosen.size() - 4))) << path;
        EXPECT_EQ(CurrentFolder(), here.Path());
    }
    ::SetCurrentDirectoryA(previous.c_str());
}
