#include "app/BrowseForFolder.h"

#include "framework/Product.h"
#include "framework/Prompt.h"

std::string BrowseForFolder(const std::string& title, const std::string& initial, HWND owner) {
    std::string chosen;
    const framework::FolderChoice choice = framework::Prompt().BrowseForFolder(owner, title, chosen);
    if (choice == framework::FolderChoice::Cancelled) return initial;
    if (choice == framework::FolderChoice::Chosen && !chosen.empty()) return chosen;
    framework::Prompt().MessageBox(owner, "Cannot use this path!", kProductName, MB_OK | MB_ICONEXCLAMATION);
    return initial;
}
