// Writes the command line it was started with into the file named by the
// environment variable VORLUND_RECORD_FILE, then exits. Stands where a
// browser would be started, so a test can see what it was given.

#include <windows.h>

#include <cstring>

int main() {
    char path[MAX_PATH] = {};
    if (!::GetEnvironmentVariableA("VORLUND_RECORD_FILE", path, MAX_PATH)) return 1;
    const char* line = ::GetCommandLineA();
    HANDLE file = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 2;
    DWORD written = 0;
    ::WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    ::CloseHandle(file);
    return 0;
}
