#include "e2e/ProgramDriver.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>

#include "database/ThreatDatabase.h"
#include "framework/Product.h"
#include "platform/Registry.h"
#include "resource.h"
#include "settings/SettingsStore.h"

namespace e2e {

ProgramSettings::ProgramSettings() : key_(kSettingsKey) { key_.Write("ras", "false"); }

ProgramSettings::~ProgramSettings() { platform::RegDeleteRunValue(HKEY_CURRENT_USER, kRunKeyPath, kProductName); }

bool PathExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ProgramPath() { return platform::GetModuleFolder(false) + "\\vorlund.exe"; }

namespace {

struct TopWindowSearch {
    DWORD processId;
    const std::function<bool(HWND)>* match;
    bool shownOnly;
    HWND found;
};

BOOL CALLBACK FindMatchingTopWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<TopWindowSearch*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || (search->shownOnly && !::IsWindowVisible(window)) || !(*search->match)(window)) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

bool IsDialog(HWND window) {
    char className[64] = "";
    ::GetClassNameA(window, className, sizeof(className));
    return std::string(className) == "#32770";
}

std::string WindowText(HWND window) {
    char text[1024] = "";
    if (window) ::GetWindowTextA(window, text, sizeof(text));
    return text;
}

// True when `window` has a child of class `className`.
bool HasChildOfClass(HWND window, const char* className) {
    return ::FindWindowExA(window, nullptr, className, nullptr) != nullptr;
}

}  // namespace

RunningProgram::RunningProgram() {
    const std::string exe = ProgramPath();
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         platform::GetModuleFolder(false).c_str(), &startup, &info)) {
        process_.Reset(info.hProcess);
        ::CloseHandle(info.hThread);
        processId_ = info.dwProcessId;
        // The main window shows itself once its start-up (splash included) is
        // done; a question of the start-up shows before it, with the product's caption too.
        WaitFor([&] { return FindDialog(kProductName, nullptr) != nullptr; }, 15000);
        main_ = FindDialog(kProductName, nullptr, true);
    }
}

RunningProgram::~RunningProgram() {
    if (process_ && ::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
        if (main_) ::PostMessageA(main_, WM_COMMAND, MAKEWPARAM(IDC_EXIT, BN_CLICKED), 0);
        const DWORD start = ::GetTickCount();
        if (::WaitForSingleObject(process_.Get(), 20000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the program did not end after Exit";
            ::TerminateProcess(process_.Get(), 1);
        }
        std::printf("program ended after %lu ms\n", ::GetTickCount() - start);
    }
}

HWND RunningProgram::FindTopWindow(const std::function<bool(HWND)>& match, bool shownOnly) const {
    TopWindowSearch search{processId_, &match, shownOnly, nullptr};
    ::EnumWindows(FindMatchingTopWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND RunningProgram::FindDialog(const std::string& caption, HWND exclude, bool mainOnly) const {
    return FindTopWindow([&](HWND window) {
        const bool isMain = ::GetDlgItem(window, IDC_TARGET_TREE) != nullptr;
        return window != exclude && IsDialog(window) && WindowText(window) == caption && (!mainOnly || isMain);
    });
}

HWND RunningProgram::WaitForMessageBox(DWORD timeoutMs, HWND alsoExclude) const {
    HWND box = nullptr;
    WaitFor([&] {
        box = FindTopWindow([&](HWND window) {
            return window != main_ && window != alsoExclude && IsDialog(window) && WindowText(window) == kProductName;
        });
        return box != nullptr;
    }, timeoutMs);
    return box;
}

std::string RunningProgram::AnswerMessageBox(int button) {
    const HWND box = WaitForMessageBox();
    if (!box) return "(no message box)";
    const std::string text = MessageBoxText(box);
    Press(box, button);
    WaitFor([&] { return !::IsWindow(box); });
    return text;
}

bool RunningProgram::AnswerFileDialog(const std::string& caption, const std::string& path) {
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = FindDialog(caption, main_)) != nullptr; })) return false;
    ::SetDlgItemTextA(dialog, 1148, path.c_str());
    Press(dialog, IDOK);
    return true;
}

HWND RunningProgram::WaitForFolderChooser(DWORD timeoutMs) const {
    HWND chooser = nullptr;
    WaitFor([&] { return (chooser = FolderChooser(true)) != nullptr; }, timeoutMs);
    return chooser;
}

HWND RunningProgram::FolderChooser(bool shownOnly) const {
    // Known by its folder tree, whatever the language of its caption.
    return FindTopWindow(
        [&](HWND window) { return window != main_ && IsDialog(window) && HasChildOfClass(window, WC_TREEVIEWA); },
        shownOnly);
}

HWND RunningProgram::OpenedDialog(const std::string& caption) const {
    return FindTopWindow(
        [&](HWND window) { return window != main_ && IsDialog(window) && WindowText(window) == caption; }, false);
}

bool RunningProgram::ChooseFolder(const std::string& folder) {
    const HWND chooser = WaitForFolderChooser();
    if (!chooser) return false;
    // The chooser takes the path to select as a pointer into its own process.
    const SIZE_T size = folder.size() + 1;
    void* remote = ::VirtualAllocEx(process_.Get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return false;
    DWORD_PTR ignored = 0;
    if (::WriteProcessMemory(process_.Get(), remote, folder.c_str(), size, nullptr)) {
        ::SendMessageTimeoutA(chooser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL,
                              10000, &ignored);
    }
    ::VirtualFreeEx(process_.Get(), remote, 0, MEM_RELEASE);
    Press(chooser, IDOK);
    return true;
}

bool RunningProgram::WaitForUpdateWindow(std::vector<std::string>* shown) const {
    auto updateWindow = [&] {
        return FindTopWindow([](HWND window) { return ::GetDlgItem(window, IDC_UPDATE_MESSAGE) != nullptr; });
    };
    // Each status text stays up for a second or more; reading the line every
    // 50 ms sees them all.
    auto gone = [&] {
        const HWND window = updateWindow();
        if (!window) return true;
        char text[256] = "";
        ::GetDlgItemTextA(window, IDC_UPDATE_MESSAGE, text, sizeof(text));
        if (shown && *text && (shown->empty() || shown->back() != text)) shown->push_back(text);
        return false;
    };
    return WaitFor([&] { return updateWindow() != nullptr; }) && WaitFor(gone, 60000);
}

bool RunningProgram::Barrier() const {
    const HWND box = Descendant(main_, IDC_DATABASE_PATH);
    if (!box) return false;
    const auto selection = [&](DWORD_PTR& packed) {
        return ::SendMessageTimeoutA(box, EM_GETSEL, 0, 0, SMTO_NORMAL, 10000, &packed) != 0;
    };
    DWORD_PTR before = 0;
    if (!selection(before)) return false;
    const WORD start = LOWORD(before) == 1 ? 2 : 1;  // another selection than the one there
    if (!::PostMessageA(box, EM_SETSEL, start, start + 1)) return false;
    return WaitFor([&] {
        DWORD_PTR now = 0;
        return selection(now) && LOWORD(now) == start && HIWORD(now) == start + 1;
    });
}

HWND RunningProgram::WaitForMain() {
    WaitFor([&] { return (main_ = FindDialog(kProductName, nullptr, true)) != nullptr; });
    return main_;
}

std::string ScanNowCount(RunningProgram& program, ProgramSettings& settings, DWORD timeoutMs) {
    settings.Clear("lastscanresult");
    program.Click(IDC_SCAN_NOW);
    std::string count;
    if (!WaitFor([&] { return settings.Get("lastscanresult", count); }, timeoutMs)) return "(no scan end)";
    return count;
}

std::string MessageBoxText(HWND box) {
    char text[1024] = "";
    ::GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    return text;
}

void Press(HWND dialog, int button) { ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

ProgramFolderFile::ProgramFolderFile(const std::string& name)
    : path_(platform::GetModuleFolder(false) + "\\" + name) {
    ::DeleteFileA(path_.c_str());
}

ProgramFolderFile::~ProgramFolderFile() { ::DeleteFileA(path_.c_str()); }

std::string Scrambled(std::string document) {
    ScrambleBytes(document);
    return document;
}

std::string DatabaseDocument(const std::string& name, const std::string& items) {
    return "<NA><SW NAME=\"" + name + "\">" + items + "</SW></NA>";
}

std::string FileItems(const std::string& folder, const std::string& name) {
    return "<FILES><FILE NAME=\"" + name + "\" PATH=\"" + folder + "\"/></FILES>";
}

std::string OneFilePest(const ScratchFolder& folder, const std::string& tag, bool planted) {
    const std::string name = "vorlund-e2e-" + tag + ".dll";
    if (planted) folder.WriteFile("pest-" + tag + "\\" + name, "pest");
    return Scrambled(DatabaseDocument("E2E Pest " + tag, FileItems(folder / ("pest-" + tag), name)));
}

std::string PestDocument(const ScratchFolder& folder) {
    folder.WriteFile("pest\\vorlund-e2e-pest.dll", "pest");
    const std::string pest = folder / "pest";  // the folder that holds the file
    return DatabaseDocument("E2E Pest", FileItems(pest, "vorlund-e2e-pest.dll") +
                                            "<REGISTRY><KEYS><REGKEY MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\" "
                                            "VALUE=\"Vorlund E2E Pest\"/></KEYS></REGISTRY>");
}

std::string WriteDatabase(const ScratchFolder& folder) { return folder.WriteFile("e2e.db", Scrambled(PestDocument(folder))); }

std::string WriteSlowDatabase(const ScratchFolder& folder, int absentFiles, const std::string& moreRecords) {
    std::string doc = "<NA><SW NAME=\"Slow Pest\"><FILES>";
    for (int i = 0; i < absentFiles; ++i) {
        doc += "<FILE NAME=\"Vorlund E2E Absent " + std::to_string(i) + "\" PATH=\"" + folder / "absent" + "\"/>";
    }
    doc += "</FILES></SW>" + moreRecords + "</NA>";
    return folder.WriteFile("slow.db", Scrambled(doc));
}

namespace {

struct DescendantSearch {
    int id;
    bool visibleOnly;
    HWND found;
};

BOOL CALLBACK FindDescendant(HWND child, LPARAM lParam) {
    auto* search = reinterpret_cast<DescendantSearch*>(lParam);
    if (::GetDlgCtrlID(child) != search->id || (search->visibleOnly && !::IsWindowVisible(child))) return TRUE;
    search->found = child;
    return FALSE;
}

}  // namespace

HWND VisibleDescendant(HWND window, int id) {
    DescendantSearch search{id, true, nullptr};
    ::EnumChildWindows(window, FindDescendant, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND Descendant(HWND window, int id) {
    DescendantSearch search{id, false, nullptr};
    ::EnumChildWindows(window, FindDescendant, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Visible(HWND main, int id) { return ::IsWindowVisible(::GetDlgItem(main, id)) != FALSE; }

std::string DescendantText(HWND main, int id) {
    // Asked of the control itself: an edit of another process keeps its text
    // where GetWindowText does not look.
    char text[1024] = "";
    DWORD_PTR ignored = 0;
    if (const HWND control = VisibleDescendant(main, id)) {
        ::SendMessageTimeoutA(control, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 10000,
                              &ignored);
    }
    return text;
}

bool SetDescendantText(HWND main, int id, const std::string& text) {
    const HWND control = VisibleDescendant(main, id);
    return control && ::SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool PressPageButton(HWND main, int id) {
    const HWND button = VisibleDescendant(main, id);
    if (!button) return false;
    ::PostMessageA(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    return true;
}

std::string ProgressLine(HWND main) { return DescendantText(main, IDC_PROGRESS_LINE); }

bool SlowScanRunning(HWND main) { return ProgressLine(main).find("Vorlund E2E Absent") != std::string::npos; }

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace e2e
