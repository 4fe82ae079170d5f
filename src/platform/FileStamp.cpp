#include "platform/FileStamp.h"

#include <windows.h>

#include "platform/UniqueHandle.h"

namespace platform {

namespace {

uint64_t Joined(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace

bool ReadFileStamp(void* file, FileStamp& stamp) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(static_cast<HANDLE>(file), &information)) return false;
    stamp.size = Joined(information.nFileSizeHigh, information.nFileSizeLow);
    stamp.lastWrite = Joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime);
    stamp.volume = information.dwVolumeSerialNumber;
    stamp.index = Joined(information.nFileIndexHigh, information.nFileIndexLow);
    return true;
}

bool ReadFileStamp(const std::string& path, FileStamp& stamp) {
    UniqueFile file(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && ReadFileStamp(file.Get(), stamp);
}

}  // namespace platform
