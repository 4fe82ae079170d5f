#include "support/Scratch.h"

#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>

#include "database/ThreatDatabase.h"
#include "platform/UniqueHandle.h"

namespace testing_support {

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof(temp), temp);
    std::string base(temp);
    if (!base.empty() && base.back() == '\\') base.pop_back();
    char name[64];
    std::snprintf(name, sizeof(name), "\\vorlund-test-%lu-%d", ::GetCurrentProcessId(), counter++);
    path_ = base + name;
    RemoveTree(path_);
    MakeFolders(path_);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::string ScratchFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
    const std::string full = *this / relative;
    const std::size_t slash = full.rfind('\\');
    MakeFolders(full.substr(0, slash));
    platform::UniqueFile file(::CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file && !bytes.empty()) ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return full;
}

std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    return ReadWholeFile(path, bytes) ? bytes : std::string();
}

void MakeFolders(const std::string& path) {
    for (std::size_t pos = path.find('\\', 3); ; pos = path.find('\\', pos + 1)) {
        ::CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
        if (pos == std::string::npos) break;
    }
}

void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    platform::UniqueFind find(::FindFirstFileA((path + "\\*").c_str(), &data));
    if (find) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            const std::string child = path + "\\" + name;
            ::SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(child);
            } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                ::RemoveDirectoryA(child.c_str());
            } else {
                ::DeleteFileA(child.c_str());
            }
        } while (::FindNextFileA(find.Get(), &data));
    }
    find.Reset();
    ::RemoveDirectoryA(path.c_str());
}

std::vector<std::pair<std::string, std::string>> FilesIn(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            files.emplace_back(data.cFileName, ReadFileBytes(folder + "\\" + data.cFileName));
        }
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return files;
}

namespace {

// The second a log file's name ("D-M-YYYY (h-m-s).log") gives, as numbers
// that sort in time order; names of another form sort after every log.
std::array<int, 6> SecondOfName(const std::string& name) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(name.c_str(), "%d-%d-%d (%d-%d-%d)", &day, &month, &year, &hour, &minute, &second) != 6) {
        return {INT_MAX, 0, 0, 0, 0, 0};
    }
    return {year, month, day, hour, minute, second};
}

}  // namespace

std::string AllLogBytes(const std::string& folder) {
    auto files = FilesIn(folder);
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return SecondOfName(a.first) < SecondOfName(b.first); });
    std::string all;
    for (const auto& [name, bytes] : files) all += bytes;
    return all;
}

bool KeyPresent(HKEY root, const std::string& path) {
    platform::UniqueRegKey key;
    return ::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

bool ValuePresent(HKEY root, const std::string& path, const std::string& name) {
    platform::UniqueRegKey key;
    if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return false;
    return ::RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void DeleteRegistryTree(HKEY root, const std::string& path) { ::SHDeleteKeyA(root, path.c_str()); }

ScratchRegistryKey::ScratchRegistryKey(std::string path, HKEY root) : path_(std::move(path)), root_(root) {
    DeleteRegistryTree(root_, path_);
}

ScratchRegistryKey::~ScratchRegistryKey() { DeleteRegistryTree(root_, path_); }

bool ScratchRegistryKey::Exists() const { return KeyPresent(root_, path_); }

void ScratchRegistryKey::Write(const std::string& name, const char* text) const {
    platform::UniqueRegKey key;
    if (::RegCreateKeyExA(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Receive(),
                          nullptr) != ERROR_SUCCESS) {
        return;
    }
    if (text == nullptr) {
        ::RegDeleteValueA(key.Get(), name.c_str());
    } else {
        ::RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(strlen(text) + 1));
    }
}

bool ScratchRegistryKey::Read(const std::string& name, std::string& text) const {
    char buffer[4096];
    DWORD size = sizeof(buffer);
    if (::RegGetValueA(root_, path_.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    text = buffer;
    return true;
}

}  // namespace testing_support
