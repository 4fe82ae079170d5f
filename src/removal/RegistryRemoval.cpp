#include "removal/RegistryRemoval.h"

#include "platform/Text.h"
#include "platform/UniqueHandle.h"

bool SplitRegistryPath(const std::string& given, std::string& root, std::string& keyPath, std::string& last) {
    std::string path = given;
    root.clear();
    keyPath.clear();
    last.clear();
    const std::size_t first = platform::FindChar(path, '\\');
    if (first != platform::npos) {
        root = path.substr(0, first);
        path.erase(0, first + 1);
    }
    const std::size_t lastSlash = platform::FindLastChar(path, '\\');
    if (lastSlash == platform::npos) return false;
    keyPath = path.substr(0, lastSlash);
    last = path.substr(lastSlash + 1);
    return true;
}

LONG DeleteRegistryKeyTree(HKEY parent, const std::string& subkey) {
    platform::UniqueRegKey key;
    LONG result = ::RegOpenKeyA(parent, subkey.c_str(), key.Receive());
    if (result != ERROR_SUCCESS) return result;
    for (;;) {
        char name[300];
        result = ::RegEnumKeyA(key.Get(), 0, name, 299);
        if (result != ERROR_SUCCESS) break;
        // Each deletion removes the child just found, so index 0 is always next.
        result = DeleteRegistryKeyTree(key.Get(), name);
        if (result != ERROR_SUCCESS) break;
    }
    if (result == ERROR_NO_MORE_ITEMS || result == ERROR_BADKEY) result = ::RegDeleteKeyA(parent, subkey.c_str());
    return result;
}

LONG DeleteRegistryValue(HKEY root, const std::string& keyPath, const std::string& name) {
    platform::UniqueRegKey key;
    const LONG opened = ::RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                                        key.Receive());
    if (opened != ERROR_SUCCESS) return opened;
    return ::RegDeleteValueA(key.Get(), name.c_str());
}

bool RegistryKeyGone(HKEY root, const std::string& path) {
    platform::UniqueRegKey key;
    return ::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_FILE_NOT_FOUND;
}

bool RegistryValueGone(HKEY root, const std::string& keyPath, const std::string& name) {
    platform::UniqueRegKey key;
    const LONG opened = ::RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, key.Receive());
    if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;
    return ::RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND;
}
