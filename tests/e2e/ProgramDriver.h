#pragma once
// Drives the whole program from a test: vorlund.exe started as its own
// process with the settings the test wrote before, commands given as window
// messages to the control ids of its windows, outcomes read back from the
// registry, the files, the action log and the texts its windows show.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/UniqueHandle.h"
#include "support/Pump.h"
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

// Waits until `done` holds or the time is up, without a message loop of its
// own (the program works in its own process). Looks less often than in-process
// waits: each look may ask the program's window thread.
inline bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs = 30000) {
    return testing_support::WaitUntil(done, timeoutMs, 50);
}

bool PathExists(const std::string& path);

// vorlund.exe of the build folder.
std::string ProgramPath();

// vorlund.exe, started from the build folder; ended with Exit (or, failing
// that, terminated) when the object goes.
class RunningProgram {
public:
    // Starts the program and waits until its start-up is done: its main
    // window shows, or a message box that came before it (Main() is then null).
    RunningProgram();
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    HWND Main() const { return main_; }
    // A visible dialog of the program captioned `caption`, other than `exclude`;
    // with `mainOnly` only the main window (the one holding the target tree).
    HWND FindDialog(const std::string& caption, HWND exclude, bool mainOnly = false) const;
    // Waits for a message box of the program other than `alsoExclude`; null when none came.
    HWND WaitForMessageBox(DWORD timeoutMs = 30000, HWND alsoExclude = nullptr) const;
    // Waits for a message box of the program, returns its text and presses `button`.
    std::string AnswerMessageBox(int button);
    // Waits for the real file dialog captioned `caption`, types `path` into
    // its file name box and presses its OK button; false when none came.
    bool AnswerFileDialog(const std::string& caption, const std::string& path);
    // The real folder chooser of the program, once it shows; null when none came.
    HWND WaitForFolderChooser(DWORD timeoutMs = 30000) const;
    // The folder chooser, and a dialog captioned `caption`, from the moment
    // they are made: a modal dialog shows itself only once its queue has run
    // empty, so one opened by a command the program has handled may not show
    // yet. Null when there is none.
    HWND FolderChooser(bool shownOnly = false) const;
    HWND OpenedDialog(const std::string& caption) const;
    // Waits for the folder chooser, selects `folder` in it and presses OK;
    // false when no chooser came.
    bool ChooseFolder(const std::string& folder);
    // Waits for the database update window to open and then to close by
    // itself; false when it did not come or did not end. `shown`, when
    // given, receives the texts its status line showed, in order.
    bool WaitForUpdateWindow(std::vector<std::string>* shown = nullptr) const;
    // Looks for the main window again (after a question that came before it).
    HWND WaitForMain();
    void Click(int id) { ::PostMessageA(main_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // The barrier behind a request that must change nothing: waits until the
    // program's window thread has handled every message posted to it before
    // this call, also inside a dialog or message box of the program. Posted
    // messages are handled in order, so it posts a request of its own that
    // changes nothing else (a selection in the settings page's path box,
    // which exists shown or hidden and holds the database path) and waits
    // until the box reports it. False when that did not come in time.
    bool Barrier() const;
    bool Exited(DWORD timeoutMs) const { return ::WaitForSingleObject(process_.Get(), timeoutMs) == WAIT_OBJECT_0; }

private:
    // The first top-level window of the program for which `match` holds,
    // visible ones only with `shownOnly`.
    HWND FindTopWindow(const std::function<bool(HWND)>& match, bool shownOnly = true) const;

    platform::UniqueHandleObject process_;
    DWORD processId_ = 0;
    HWND main_ = nullptr;
};

// Scan Now, then the row count the program records at the scan's end (it is
// cleared first); "(no scan end)" when none came in time.
std::string ScanNowCount(RunningProgram& program, ProgramSettings& settings, DWORD timeoutMs = 120000);

// The text of message box `box`.
std::string MessageBoxText(HWND box);

// Presses `button` of dialog `dialog` (a message box's answer, OK of a dialog).
void Press(HWND dialog, int button);

// A file of the program's folder, where the update puts the databases it
// fetches: removed when the object is made and when it goes.
class ProgramFolderFile {
public:
    explicit ProgramFolderFile(const std::string& name);
    ~ProgramFolderFile();
    ProgramFolderFile(const ProgramFolderFile&) = delete;
    ProgramFolderFile& operator=(const ProgramFolderFile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// `document` as a database file holds it: every byte scrambled.
std::string Scrambled(std::string document);

// The document of a database with one threat record `name` whose items are
// `items` (the elements inside SW).
std::string DatabaseDocument(const std::string& name, const std::string& items);

// The FILES element naming file `name` in `folder`.
std::string FileItems(const std::string& folder, const std::string& name);

// The scrambled bytes of a database naming one file, vorlund-e2e-<tag>.dll in
// the folder pest-<tag> of `folder`; the file is planted when `planted` is set.
std::string OneFilePest(const ScratchFolder& folder, const std::string& tag, bool planted);

// The document of a database naming one file of `folder` (planted by this
// call) and the registry key kPestKey.
std::string PestDocument(const ScratchFolder& folder);

// PestDocument written as a scratch database; returns the database's path.
std::string WriteDatabase(const ScratchFolder& folder);

// A database whose look-up of files at their places takes a while (50 ms for
// each of its `absentFiles` items), so that commands can be given while the
// scan runs; `moreRecords` (SW elements) follow its one record.
std::string WriteSlowDatabase(const ScratchFolder& folder, int absentFiles = 1500,
                              const std::string& moreRecords = std::string());

// A visible control `id` anywhere below `window` (pages sit inside the page frame).
HWND VisibleDescendant(HWND window, int id);

// Control `id` anywhere below `window`, shown or hidden.
HWND Descendant(HWND window, int id);

bool Visible(HWND main, int id);

// The text of visible control `id` below `main`; "" when none shows.
std::string DescendantText(HWND main, int id);

// Replaces the text of visible control `id` below `main`; false when none shows.
bool SetDescendantText(HWND main, int id, const std::string& text);

// Presses button `id` of the page that shows it (the pages handle their own
// buttons); false when no page shows it.
bool PressPageButton(HWND main, int id);

// The progress line of the results page.
std::string ProgressLine(HWND main);

// True once the results page's progress line shows an item of the slow database.
bool SlowScanRunning(HWND main);

std::size_t Occurrences(const std::string& text, const std::string& part);

}  // namespace e2e
