#include "platform/Registry.h"

#include "platform/Text.h"
#include "platform/UniqueHandle.h"

namespace platform {
namespace {

UniqueRegKey OpenOrCreateKey(HKEY root, const std::string& keyPath) {
    UniqueRegKey key;
    if (::RegCreateKeyExA(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
        return UniqueRegKey();
    }
    return key;
}

}  // namespace

bool RegReadString(HKEY root, const std::string& keyPath, const std::string& name, std::string& out) {
    UniqueRegKey key = OpenOrCreateKey(root, keyPath);
    if (!key) return false;
    // One byte more than the longest text, for a terminating NUL.
    BYTE buffer[kMaxRegText + 1];
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    if (::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, buffer, &size) != ERROR_SUCCESS) {
        return false;
    }
    std::string text(reinterpret_cast<const char*>(buffer), size);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    out = std::move(text);
    return true;
}

bool RegWriteString(HKEY root, const std::string& keyPath, const std::string& name, const std::string& text) {
    UniqueRegKey key = OpenOrCreateKey(root, keyPath);
    if (!key) return false;
    return ::RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool RegDeleteRunValue(HKEY root, const std::string& keyPath, const std::string& name) {
    UniqueRegKey key = OpenOrCreateKey(root, keyPath);
    if (!key) return false;
    const LONG result = ::RegDeleteValueA(key.Get(), name.c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

std::string GetModuleFolder(bool fullPath) {
    char buffer[MAX_PATH + 1];
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    if (length == 0 || length >= sizeof(buffer)) return std::string();
    std::string path(buffer, length);
    return fullPath ? path : ParentPath(path);
}

std::span<const RegistryRoot> RegistryRoots() {
    static const RegistryRoot kRoots[] = {
        {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}, {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    };
    return kRoots;
}

const RegistryRoot* FindRegistryRoot(std::string_view name) {
    for (const RegistryRoot& root : RegistryRoots()) {
        if (EqualsNoCase(name, root.name)) return &root;
    }
    return nullptr;
}

HKEY RootKeyFromName(std::string_view name) {
    const RegistryRoot* root = FindRegistryRoot(name);
    return root != nullptr ? root->key : nullptr;
}

std::vector<std::string> KeyPathComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = FindChar(path, '\\', pos);
        if (slash == npos) slash = path.size();
        if (slash > pos) parts.push_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return parts;
}

std::string JoinKeyPath(const std::string& parent, const std::string& name) {
    std::string joined;
    for (const std::string* part : {&parent, &name}) {
        for (const std::string& component : KeyPathComponents(*part)) {
            if (!joined.empty()) joined += '\\';
            joined += component;
        }
    }
    return joined;
}

}  // namespace platform
