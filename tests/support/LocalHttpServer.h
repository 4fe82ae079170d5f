#pragma once
// A real HTTP server on 127.0.0.1 for tests: the http_file_server helper,
// started as a child process that serves the files of a scratch folder.

#include <windows.h>

#include <string>

#include "platform/UniqueHandle.h"
#include "support/Scratch.h"

namespace testing_support {

class LocalHttpServer {
public:
    // Starts the server and waits until it listens; Port() is 0 when it didn't start.
    LocalHttpServer();
    // Stops the server; the folder and what it serves are removed.
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    unsigned Port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string Address() const;

    // Serves `bytes` at `path` ("/a/b.db").
    void Publish(const std::string& path, const std::string& bytes) const;
    // Serves `bytes` at `path` and their signature by the current development
    // key at `path` + ".sig", as the vendor publishes a database.
    void PublishSigned(const std::string& path, const std::string& bytes) const;
    // Sets the rules of the helper (one "<path> <action> [argument]" a line).
    void SetRules(const std::string& rules) const;
    // Every request head received so far.
    std::string Requests() const;

    // Ends the server process; its port is then free and nothing answers there.
    void Stop();

private:
    ScratchFolder root_;
    platform::UniqueHandleObject process_;
    unsigned port_ = 0;
};

}  // namespace testing_support
