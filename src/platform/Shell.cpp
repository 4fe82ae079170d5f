#include "platform/Shell.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/Text.h"
#include "platform/UniqueHandle.h"

static_assert(SW_SHOW == 5, "OpenWebPage's default show command");

namespace platform {

namespace {

// The default value of `root`\`path`, up to 260 characters; false when the
// key can't be opened or the value read. Opening never creates the key.
bool ReadDefaultValue(HKEY root, const std::string& path, std::string& value) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    UniqueRegKey owner(key);
    char buffer[261] = {};
    DWORD size = sizeof(buffer) - 1;
    DWORD type = 0;
    if (::RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
        return false;
    }
    buffer[size < sizeof(buffer) ? size : sizeof(buffer) - 1] = '\0';
    value = buffer;
    return true;
}

}  // namespace

int OpenWebPage(const std::string& address, int showCommand) {
    const auto shell = static_cast<int>(reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, showCommand)));
    if (shell > 32) return shell;
    std::string command;
    if (!HtmFallbackCommand(address, command)) return shell;
    return static_cast<int>(::WinExec(command.c_str(), static_cast<UINT>(showCommand)));
}

bool HtmFallbackCommand(const std::string& address, std::string& command) {
    std::string type;
    if (!ReadDefaultValue(HKEY_CLASSES_ROOT, ".htm", type)) return false;
    std::string commandLine;
    if (!ReadDefaultValue(HKEY_CLASSES_ROOT, type + "\\shell\\open\\command", commandLine)) return false;
    command = BuildFallbackCommand(commandLine, address);
    return true;
}

std::string BuildFallbackCommand(const std::string& commandLine, const std::string& address) {
    std::string command = commandLine;
    std::size_t cut = FindText(command, "\"%1\"");
    if (cut == npos) cut = FindText(command, "%1");
    if (cut != npos) command.erase(cut);
    return command + " " + address;
}

}  // namespace platform
