#include "support/ScratchCookies.h"

#include <windows.h>

#include <cstdio>

#include "scan/CookieScan.h"
#include "support/Scratch.h"

namespace testing_support {

ScratchCookies::ScratchCookies() {
    if (!CookieFolder(folder_)) return;
    createdFolder_ = ::GetFileAttributesA(folder_.c_str()) == INVALID_FILE_ATTRIBUTES;
    MakeFolders(folder_);
}

ScratchCookies::~ScratchCookies() {
    if (folder_.empty()) return;
    for (const std::string& path : files_) ::DeleteFileA(path.c_str());
    RemoveTree(folder_ + "\\zqtestsub");
    if (createdFolder_) ::RemoveDirectoryA(folder_.c_str());
}

std::string ScratchCookies::Write(const std::string& relative) {
    if (relative.find('\\') != std::string::npos) {
        MakeFolders(folder_ + "\\" + relative.substr(0, relative.rfind('\\')));
    }
    const std::string path = folder_ + "\\" + relative;
    if (FILE* file = std::fopen(path.c_str(), "wb")) std::fclose(file);
    files_.push_back(path);
    return path;
}

}  // namespace testing_support
