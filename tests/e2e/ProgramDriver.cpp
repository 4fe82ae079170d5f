#include "e2e/ProgramDriver.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "database/ThreatDatabase.h"
#include "platform/Registry.h"
#include "resource.h"
#include "settings/Product.h"
#include "settings/SettingsStore.h"

namespace e2e {

ProgramSettings::ProgramSettings() : key_(kSettingsKey) { key_.Write("ras", "false"); }

ProgramSettings::~ProgramSettings() { platform::RegDeleteRunValue(HKEY_CURRENT_USER, kRunKeyPath, kProductName); }

bool PathExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

struct FindContext {
    DWORD processId;
    HWND found;
    std::string caption;
    HWND exclude;
    bool mainOnly;  // only the main window (the one holding the target tree)
};

BOOL CALLBACK FindTopWindow(HWND window, LPARAM lParam) {
    auto* context = reinterpret_cast<FindContext*>(lParam);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != context->processId || window == context->exclude || !::IsWindowVisible(window)) return TRUE;
    char text[256] = "";
    ::GetWindowTextA(window, text, sizeof(text));
    char className[64] = "";
    ::GetClassNameA(window, className, sizeof(className));
    const bool isMain = ::GetDlgItem(window, IDC_TARGET_TREE) != nullptr;
    if (context->caption == text && std::string(className) == "#32770" && (!context->mainOnly || isMain)) {
        context->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

RunningProgram::RunningProgram() {
    const std::string exe = platform::GetModuleFolder(false) + "\\vorlund.exe";
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         platform::GetModuleFolder(false).c_str(), &startup, &info)) {
        process_.Reset(info.hProcess);
        ::CloseHandle(info.hThread);
        processId_ = info.dwProcessId;
        // The main window shows itself once its start-up (splash included) is done.
        WaitFor([&] { return (main_ = FindDialog(kProductName, nullptr, true)) != nullptr; }, 15000);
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

HWND RunningProgram::FindDialog(const std::string& caption, HWND exclude, bool mainOnly) const {
    FindContext context{processId_, nullptr, caption, exclude, mainOnly};
    ::EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&context));
    return context.found;
}

std::string RunningProgram::AnswerMessageBox(int button) {
    HWND box = nullptr;
    WaitFor([&] { return (box = FindDialog(kProductName, main_)) != nullptr; });
    if (!box) return "(no message box)";
    char text[1024] = "";
    ::GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    WaitFor([&] { return !::IsWindow(box); });
    return text;
}

bool RunningProgram::AnswerFileDialog(const std::string& caption, const std::string& path) {
    HWND dialog = nullptr;
    if (!WaitFor([&] { return (dialog = FindDialog(caption, main_)) != nullptr; })) return false;
    ::SetDlgItemTextA(dialog, 1148, path.c_str());
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
}

HWND RunningProgram::WaitForMain() {
    WaitFor([&] { return (main_ = FindDialog(kProductName, nullptr, true)) != nullptr; });
    return main_;
}

std::string WriteDatabase(const ScratchFolder& folder) {
    folder.WriteFile("pest\\vorlund-e2e-pest.dll", "pest");
    const std::string pest = folder / "pest";  // the folder that holds the file
    std::string doc = "<NA><SW NAME=\"E2E Pest\"><FILES><FILE NAME=\"vorlund-e2e-pest.dll\" PATH=\"" + pest +
                      "\"/></FILES><REGISTRY><KEYS><REGKEY MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\" "
                      "VALUE=\"Vorlund E2E Pest\"/></KEYS></REGISTRY></SW></NA>";
    ScrambleBytes(doc);
    return folder.WriteFile("e2e.db", doc);
}

std::string WriteSlowDatabase(const ScratchFolder& folder) {
    std::string doc = "<NA><SW NAME=\"Slow Pest\"><FILES>";
    for (int i = 0; i < 1500; ++i) {
        doc += "<FILE NAME=\"Vorlund E2E Absent " + std::to_string(i) + "\" PATH=\"" + folder / "absent" + "\"/>";
    }
    doc += "</FILES></SW></NA>";
    ScrambleBytes(doc);
    return folder.WriteFile("slow.db", doc);
}

namespace {

struct DescendantSearch {
    int id;
    HWND found;
};

BOOL CALLBACK FindVisibleDescendant(HWND child, LPARAM lParam) {
    auto* search = reinterpret_cast<DescendantSearch*>(lParam);
    if (::GetDlgCtrlID(child) != search->id || !::IsWindowVisible(child)) return TRUE;
    search->found = child;
    return FALSE;
}

}  // namespace

HWND VisibleDescendant(HWND window, int id) {
    DescendantSearch search{id, nullptr};
    ::EnumChildWindows(window, FindVisibleDescendant, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool Visible(HWND main, int id) { return ::IsWindowVisible(::GetDlgItem(main, id)) != FALSE; }

std::string ProgressLine(HWND main) {
    const HWND progress = VisibleDescendant(main, IDC_PROGRESS_LINE);
    char text[512] = "";
    if (progress) ::GetWindowTextA(progress, text, sizeof(text));
    return text;
}

bool SlowScanRunning(HWND main) { return ProgressLine(main).find("Vorlund E2E Absent") != std::string::npos; }

std::string ReadLogs(const std::string& folder) {
    std::string log;
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\*.log").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return log;
    do {
        log += testing_support::ReadFileBytes(folder + "\\" + data.cFileName);
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return log;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool KeyExists(const char* path) {
    HKEY key;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

}  // namespace e2e
