#include "support/PlantedProcess.h"

#include "platform/Registry.h"

namespace testing_support {

PlantedProcess::PlantedProcess(std::string exePath, Plant how) : path_(std::move(exePath)) {
    if (how != Plant::StartOnly) {
        const std::string helper = platform::GetModuleFolder(false) + "\\vorlund_sleeper.exe";
        if (!::CopyFileA(helper.c_str(), path_.c_str(), FALSE)) return;
        removeCopy_ = how == Plant::CopyAndRemove;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::string command = "\"" + path_ + "\" 600";
    if (!::CreateProcessA(path_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return;
    }
    ::CloseHandle(info.hThread);
    process_.Reset(info.hProcess);
    id_ = info.dwProcessId;
}

PlantedProcess::~PlantedProcess() {
    if (process_) {
        if (!Ended()) ::TerminateProcess(process_.Get(), 1);
        Ended(10000);
    }
    if (removeCopy_) ::DeleteFileA(path_.c_str());
}

bool PlantedProcess::Ended(DWORD timeoutMs) const {
    return !process_ || ::WaitForSingleObject(process_.Get(), timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace testing_support
