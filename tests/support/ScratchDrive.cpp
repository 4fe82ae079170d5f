#include "support/ScratchDrive.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/UniqueHandle.h"

namespace testing_support {

namespace {

// Under Wine, DefineDosDevice records a name that the file system does not
// follow; drives are made by Wine's mount manager, which links the letter to a
// Unix folder (its request layout, from Wine's mount manager interface).
struct WineUnixDrive {
    ULONG size;
    ULONG type;
    ULONG fsType;
    DWORD serial;
    ULONGLONG unixDevice;
    WCHAR letter;
    USHORT mountPointOffset;
    USHORT deviceOffset;
    USHORT labelOffset;
};
constexpr DWORD kDefineUnixDrive = CTL_CODE(0x6D, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

using UnixFileNameFn = char*(CDECL*)(const WCHAR*);

UnixFileNameFn WineUnixFileName() {
    return reinterpret_cast<UnixFileNameFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
}

// Links drive `letter` to `unixPath`, or removes the drive when it is null.
bool DefineWineDrive(char letter, const char* unixPath) {
    platform::UniqueFile manager(::CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!manager) return false;
    const std::size_t pathBytes = unixPath != nullptr ? std::strlen(unixPath) + 1 : 0;
    std::vector<char> request(sizeof(WineUnixDrive) + pathBytes);
    auto* drive = reinterpret_cast<WineUnixDrive*>(request.data());
    drive->size = static_cast<ULONG>(request.size());
    drive->type = DRIVE_FIXED;
    drive->letter = static_cast<WCHAR>(letter);
    drive->mountPointOffset = unixPath != nullptr ? sizeof(WineUnixDrive) : 0;
    if (unixPath != nullptr) std::memcpy(request.data() + sizeof(WineUnixDrive), unixPath, pathBytes);
    DWORD returned = 0;
    return ::DeviceIoControl(manager.Get(), kDefineUnixDrive, request.data(), static_cast<DWORD>(request.size()),
                             nullptr, 0, &returned, nullptr) != FALSE;
}

bool Reachable(char letter) {
    const std::string root = std::string(1, letter) + ":\\";
    return ::GetFileAttributesA(root.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

ScratchDrive::ScratchDrive(const std::string& folder) {
    const DWORD used = ::GetLogicalDrives();
    for (char letter = 'Y'; letter >= 'M'; --letter) {
        if (used & (1u << (letter - 'A'))) continue;
        const std::string device = std::string(1, letter) + ":";
        if (UnixFileNameFn unixName = WineUnixFileName()) {
            std::wstring wide(folder.begin(), folder.end());
            char* unixPath = unixName(wide.c_str());
            const bool defined = unixPath != nullptr && DefineWineDrive(letter, unixPath);
            ::HeapFree(::GetProcessHeap(), 0, unixPath);
            if (defined && Reachable(letter)) {
                letter_ = letter;
                wine_ = true;
                return;
            }
        } else if (::DefineDosDeviceA(0, device.c_str(), folder.c_str()) && Reachable(letter)) {
            letter_ = letter;
            return;
        }
    }
}

ScratchDrive::~ScratchDrive() {
    if (letter_ == 0) return;
    if (wine_) {
        DefineWineDrive(letter_, nullptr);
    } else {
        const std::string device = std::string(1, letter_) + ":";
        ::DefineDosDeviceA(DDD_REMOVE_DEFINITION, device.c_str(), nullptr);
    }
}

}  // namespace testing_support
