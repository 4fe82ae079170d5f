#include "framework/WorkFolder.h"

#include <windows.h>

#include "platform/Text.h"

namespace {

// `path` in full, long, lower-case form without a trailing backslash; the
// long form only where the path exists.
std::string Comparable(const std::string& path) {
    char full[MAX_PATH * 2];
    DWORD length = ::GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    std::string result = length != 0 && length < sizeof(full) ? std::string(full, length) : path;
    char longName[MAX_PATH * 2];
    length = ::GetLongPathNameA(result.c_str(), longName, sizeof(longName));
    if (length != 0 && length < sizeof(longName)) result.assign(longName, length);
    while (!result.empty() && result.back() == '\\') result.pop_back();
    return platform::ToLower(result);
}

}  // namespace

std::string ProgramWorkFolder() {
    char buffer[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof(buffer), buffer);
    const std::string temp = length != 0 && length < sizeof(buffer) ? std::string(buffer, length) : std::string();
    return temp + "vorbackup";
}

bool IsInProgramWorkFolder(const std::string& path) {
    // Only a full path names a place on disk (a registry finding's text does not).
    const bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '\\';
    const bool share = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
    if (!drive && !share) return false;
    const std::string work = Comparable(ProgramWorkFolder());
    const std::string candidate = Comparable(path);
    if (candidate.size() < work.size() || candidate.compare(0, work.size(), work) != 0) return false;
    return candidate.size() == work.size() || candidate[work.size()] == '\\';
}
