#include "backup/PlacedFile.h"

#include <windows.h>

#include "platform/Text.h"

namespace {
CPlacedFile::BeforeMoveHook beforeMove = nullptr;
}  // namespace

void CPlacedFile::SetBeforeMoveHook(BeforeMoveHook hook) { beforeMove = hook; }

CPlacedFile::~CPlacedFile() { Discard(); }

void CPlacedFile::Discard() {
    file_.Reset();
    if (!temporary_.empty()) ::DeleteFileA(temporary_.c_str());
    temporary_.clear();
}

bool CPlacedFile::Create(const std::string& place) {
    Discard();
    const std::size_t slash = platform::FindLastChar(place, '\\');
    if (slash == platform::npos) return false;
    std::string folder = place.substr(0, slash);
    if (folder.size() == 2) folder += '\\';  // a drive's root
    char temporary[MAX_PATH];
    // Reserves a new, empty file of a name no other file has.
    if (::GetTempFileNameA(folder.c_str(), "vor", 0, temporary) == 0) return false;
    temporary_ = temporary;
    place_ = place;
    file_.Reset(::CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) {
        Discard();
        return false;
    }
    return true;
}

bool CPlacedFile::Write(const char* data, std::size_t size) {
    while (file_ && size > 0) {
        const DWORD part = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
        DWORD done = 0;
        if (!::WriteFile(file_.Get(), data, part, &done, nullptr) || done != part) return false;
        data += part;
        size -= part;
    }
    return static_cast<bool>(file_);
}

bool CPlacedFile::Commit() {
    if (!file_) return false;
    const bool flushed = ::FlushFileBuffers(file_.Get()) != FALSE;
    file_.Reset();
    if (flushed && beforeMove != nullptr) beforeMove(temporary_, place_);
    // Without MOVEFILE_REPLACE_EXISTING: whatever is at the place stays.
    if (!flushed || !::MoveFileExA(temporary_.c_str(), place_.c_str(), MOVEFILE_WRITE_THROUGH)) {
        Discard();
        return false;
    }
    temporary_.clear();
    return true;
}
