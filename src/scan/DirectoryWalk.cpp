#include "scan/DirectoryWalk.h"

#include "platform/Text.h"

namespace {

bool EndsWithSeparator(const std::string& folder) {
    if (folder.empty()) return false;
    const std::size_t last = folder.size() - 1;
    // A trail byte of a double-byte character may equal a backslash.
    const std::size_t slash = platform::FindLastChar(folder, '\\');
    const std::size_t forward = platform::FindLastChar(folder, '/');
    return slash == last || forward == last;
}

}  // namespace

std::string ListPattern(const std::string& folder) {
    return EndsWithSeparator(folder) ? folder + "*.*" : folder + "\\*.*";
}

std::string EntryPath(const std::string& pattern, const char* name) {
    const std::size_t slash = platform::FindLastChar(pattern, '\\');
    const std::size_t forward = platform::FindLastChar(pattern, '/');
    std::size_t cut = slash;
    if (forward != platform::npos && (cut == platform::npos || forward > cut)) cut = forward;
    std::string path = cut == platform::npos ? std::string() : pattern.substr(0, cut);
    if (!EndsWithSeparator(path)) path += '\\';
    path += name;
    return path;
}

bool CWalkPath::Enter(const std::string& folder) {
    if (ListPattern(folder).size() >= MAX_PATH) return false;
    Id id{0, 0, 0, false};
    platform::UniqueFile handle(::CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle && ::GetFileInformationByHandle(handle.Get(), &info)) {
        id = Id{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, true};
        for (const Id& onPath : ids_) {
            if (onPath.known && onPath.volume == id.volume && onPath.high == id.high && onPath.low == id.low) {
                return false;
            }
        }
    }
    // A directory whose identity can't be read is entered all the same: the
    // path limit still ends any descent through it.
    ids_.push_back(id);
    return true;
}
