#include "framework/Prompt.h"

#include <commdlg.h>
#include <shlobj.h>

#include <vector>

namespace framework {

namespace {

class CSystemPrompt final : public IPrompt {
public:
    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) override {
        return ::MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
    }

    FolderChoice BrowseForFolder(HWND owner, const std::string& title, std::string& path) override {
        BROWSEINFOA info{};
        info.hwndOwner = owner;
        info.lpszTitle = title.c_str();
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info);
        if (!chosen) return FolderChoice::Cancelled;
        char buffer[MAX_PATH] = {};
        const bool ok = ::SHGetPathFromIDListA(chosen, buffer) && buffer[0] != '\0';
        ::CoTaskMemFree(chosen);
        if (!ok) return FolderChoice::Unusable;
        path = buffer;
        return FolderChoice::Chosen;
    }

    bool OpenFile(const FileDialogRequest& request, std::string& path) override { return Run(request, false, path); }
    bool SaveFile(const FileDialogRequest& request, std::string& path) override { return Run(request, true, path); }

private:
    static bool Run(const FileDialogRequest& request, bool save, std::string& path) {
        const std::string filter = FilterFromBars(request.filter);
        std::vector<char> buffer(4096, '\0');
        request.initialFile.copy(buffer.data(), buffer.size() - 1);
        OPENFILENAMEA dialog{};
        dialog.lStructSize = sizeof(dialog);
        dialog.hwndOwner = request.owner;
        dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = buffer.data();
        dialog.nMaxFile = static_cast<DWORD>(buffer.size());
        dialog.lpstrTitle = request.title.empty() ? nullptr : request.title.c_str();
        dialog.lpstrDefExt = request.defaultExtension.empty() ? nullptr : request.defaultExtension.c_str();
        // The current folder stays where it was: a program started later by
        // its bare name must not be looked up in the folder the user browsed to.
        dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | request.flags;
        const BOOL chosen = save ? ::GetSaveFileNameA(&dialog) : ::GetOpenFileNameA(&dialog);
        if (!chosen) return false;
        path = buffer.data();
        return true;
    }
};

IPrompt*& Installed() {
    static IPrompt* installed = &SystemPrompt();
    return installed;
}

}  // namespace

IPrompt& SystemPrompt() {
    static CSystemPrompt prompt;
    return prompt;
}

IPrompt& Prompt() { return *Installed(); }

ScopedPrompt::ScopedPrompt(IPrompt& prompt) : previous_(Installed()) { Installed() = &prompt; }
ScopedPrompt::~ScopedPrompt() { Installed() = previous_; }

std::string FilterFromBars(const std::string& filter) {
    if (filter.empty()) return {};
    std::string list = filter;
    for (char& c : list) {
        if (c == '|') c = '\0';
    }
    // The list must end with two NULs; "||" at the end already gives them.
    list.push_back('\0');
    list.push_back('\0');
    return list;
}

}  // namespace framework
