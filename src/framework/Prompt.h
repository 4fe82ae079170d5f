#pragma once
// The prompt seam: every modal question the program asks the user (message
// boxes, the folder browser, the open and save file dialogs) goes through the
// installed IPrompt. The program uses the real one; tests install a scripted
// one for a scope (ScopedPrompt) that records what was shown and answers.

#include <windows.h>

#include <string>

namespace framework {

// What a file dialog is asked to show.
struct FileDialogRequest {
    HWND owner = nullptr;
    std::string title;             // "" = the system's title
    std::string filter;            // pairs separated by '|', ended by "||": "Backup (*.zip)|*.zip||"
    std::string initialFile;       // shown in the name box
    std::string defaultExtension;  // without the dot; "" = none
    DWORD flags = 0;               // OFN_... flags added to OFN_EXPLORER and OFN_NOCHANGEDIR
};

enum class FolderChoice {
    Chosen,     // the user chose a file-system folder; the path is set
    Cancelled,  // the user cancelled
    Unusable,   // the user confirmed a choice that is no file-system path
};

class IPrompt {
public:
    virtual ~IPrompt() = default;
    // MessageBoxA: the button the user pressed (IDOK, IDYES, ...), 0 on failure.
    virtual int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) = 0;
    // SHBrowseForFolderA over the desktop, file-system folders only. `path`
    // is written only when the result is Chosen.
    virtual FolderChoice BrowseForFolder(HWND owner, const std::string& title, std::string& path) = 0;
    // GetOpenFileNameA / GetSaveFileNameA: true with the chosen full path.
    // The current folder is the same afterwards (OFN_NOCHANGEDIR).
    virtual bool OpenFile(const FileDialogRequest& request, std::string& path) = 0;
    virtual bool SaveFile(const FileDialogRequest& request, std::string& path) = 0;
};

// The installed prompt (the real one unless a ScopedPrompt is alive).
IPrompt& Prompt();

// The real prompt, showing the platform's dialogs.
IPrompt& SystemPrompt();

// Installs `prompt` for one scope and puts the previous one back; `prompt`
// must outlive the guard.
class ScopedPrompt {
public:
    explicit ScopedPrompt(IPrompt& prompt);
    ~ScopedPrompt();
    ScopedPrompt(const ScopedPrompt&) = delete;
    ScopedPrompt& operator=(const ScopedPrompt&) = delete;

private:
    IPrompt* previous_;
};

// "Title|*.a||" as the NUL-separated, double-NUL-ended list the file dialogs read.
std::string FilterFromBars(const std::string& filter);

}  // namespace framework
