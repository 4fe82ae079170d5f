#pragma once
// Drives the whole program from a test: vorlund.exe started as its own
// process with the settings the test wrote before, commands given as window
// messages to the control ids of its windows, outcomes read back from the
// registry, the files, the action log and the texts its windows show.

#include <windows.h>

#include <cstddef>
#include <string>

#include "platform/UniqueHandle.h"
#include "support/Scratch.h"

namespace e2e {

using testing_support::ScratchFolder;

inline constexpr char kSettingsKey[] = "SOFTWARE\\Vorlund v3.2";
inline constexpr char kPestKey[] = "Software\\Vorlund E2E Pest";

// The program's settings for one test, written before it starts; the key and
// the start-up entry are removed afterwards.
class ProgramSettings {
public:
    ProgramSettings();
    ~ProgramSettings();
    ProgramSettings(const ProgramSettings&) = delete;
    ProgramSettings& operator=(const ProgramSettings&) = delete;

    void Set(const char* name, const std::string& text) { key_.Write(name, text.c_str()); }
    void Clear(const char* name) { key_.Write(name, nullptr); }
    bool Get(const char* name, std::string& text) const { return key_.Read(name, text); }

private:
    testing_support::ScratchRegistryKey key_;
};

// Waits until `done` holds or the time is up, without a message loop of its own.
template <class Done>
bool WaitFor(Done done, DWORD timeoutMs = 30000) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(50);
    }
    return true;
}

bool PathExists(const std::string& path);

// vorlund.exe, started from the build folder; ended with Exit (or, failing
// that, terminated) when the object goes.
class RunningProgram {
public:
    // Starts the program and waits for its main window.
    RunningProgram();
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    HWND Main() const { return main_; }
    // A visible dialog of the program captioned `caption`, other than `exclude`;
    // with `mainOnly` only the main window (the one holding the target tree).
    HWND FindDialog(const std::string& caption, HWND exclude, bool mainOnly = false) const;
    // Waits for a message box of the program, returns its text and presses `button`.
    std::string AnswerMessageBox(int button);
    // Waits for the real file dialog captioned `caption`, types `path` into
    // its file name box and presses its OK button; false when none came.
    bool AnswerFileDialog(const std::string& caption, const std::string& path);
    // Looks for the main window again (after a question that came before it).
    HWND WaitForMain();
    void Click(int id) { ::PostMessageA(main_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    bool Exited(DWORD timeoutMs) const { return ::WaitForSingleObject(process_.Get(), timeoutMs) == WAIT_OBJECT_0; }

private:
    platform::UniqueHandleObject process_;
    DWORD processId_ = 0;
    HWND main_ = nullptr;
};

// A scratch database naming one file of `folder` (planted by this call) and
// the registry key kPestKey; returns the database's path.
std::string WriteDatabase(const ScratchFolder& folder);

// A database whose look-up of files at their places takes a while (50 ms an
// item), so that commands can be given while the scan runs.
std::string WriteSlowDatabase(const ScratchFolder& folder);

// A visible control `id` anywhere below `window` (pages sit inside the page frame).
HWND VisibleDescendant(HWND window, int id);

bool Visible(HWND main, int id);

// The progress line of the results page.
std::string ProgressLine(HWND main);

// True once the results page's progress line shows an item of the slow database.
bool SlowScanRunning(HWND main);

// Every action log in `folder`, one after another.
std::string ReadLogs(const std::string& folder);

std::size_t Occurrences(const std::string& text, const std::string& part);

// True while key `path` of HKEY_CURRENT_USER exists.
bool KeyExists(const char* path);

}  // namespace e2e
