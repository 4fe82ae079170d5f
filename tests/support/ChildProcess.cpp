#include "support/ChildProcess.h"

#include "platform/Registry.h"
#include "platform/UniqueHandle.h"
#include "support/Scratch.h"

namespace testing_support {

ChildResult RunChild(const std::string& commandLine) {
    ChildResult result;
    ScratchFolder scratch;
    const std::string outputPath = scratch / "output.txt";
    {
        // A file, not a pipe: nothing the child leaves running can hold it open.
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        platform::UniqueFile output(::CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!output) {
            result.exitCode = 1000;
            return result;
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output.Get();
        startup.hStdError = output.Get();
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        std::string command = commandLine;
        PROCESS_INFORMATION process{};
        if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                              platform::GetModuleFolder(false).c_str(), &startup, &process)) {
            result.exitCode = 1001;
            return result;
        }
        platform::UniqueHandleObject thread(process.hThread);
        platform::UniqueHandleObject child(process.hProcess);
        if (::WaitForSingleObject(child.Get(), 60000) != WAIT_OBJECT_0) {
            result.exitCode = 1002;
        } else {
            ::GetExitCodeProcess(child.Get(), &result.exitCode);
        }
    }
    result.output = ReadFileBytes(outputPath);
    return result;
}

}  // namespace testing_support
