#include "support/LocalHttpServer.h"

#include <cstdlib>

#include "platform/Registry.h"
#include "platform/Text.h"
#include "support/DevelopmentKeys.h"
#include "update/VendorSignature.h"

namespace testing_support {

LocalHttpServer::LocalHttpServer() {
    const std::string portFile = root_ / "port.txt";
    std::string command = platform::Format("\"%s\\http_file_server.exe\" \"%s\" \"%s\" %lu",
                                           platform::GetModuleFolder(false).c_str(), root_.Path().c_str(),
                                           portFile.c_str(), ::GetCurrentProcessId());
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &info)) {
        return;
    }
    ::CloseHandle(info.hThread);
    process_.Reset(info.hProcess);

    // The helper writes the port file in one step once it listens.
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 20000) {
        const std::string text = ReadFileBytes(portFile);
        if (!text.empty()) {
            port_ = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
            return;
        }
        if (::WaitForSingleObject(process_.Get(), 20) != WAIT_TIMEOUT) return;
    }
}

LocalHttpServer::~LocalHttpServer() { Stop(); }

void LocalHttpServer::Stop() {
    if (!process_) return;
    ::TerminateProcess(process_.Get(), 0);
    ::WaitForSingleObject(process_.Get(), 10000);
    process_.Reset();
}

std::string LocalHttpServer::Address() const { return platform::Format("http://127.0.0.1:%u", port_); }

void LocalHttpServer::Publish(const std::string& path, const std::string& bytes) const {
    std::string relative = path.substr(path.find_first_not_of('/'));
    platform::ReplaceAll(relative, "/", "\\");
    root_.WriteFile(relative, bytes);
}

void LocalHttpServer::PublishSigned(const std::string& path, const std::string& bytes) const {
    Publish(path, bytes);
    Publish(path + kSignatureSuffix, DevelopmentSignature(bytes));
}

void LocalHttpServer::SetRules(const std::string& rules) const { root_.WriteFile("rules.txt", rules); }

std::string LocalHttpServer::Requests() const { return ReadFileBytes(root_ / "requests.log"); }

}  // namespace testing_support
