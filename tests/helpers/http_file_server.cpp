// A small HTTP/1.1 server for tests: serves the files of one folder on
// 127.0.0.1, one connection at a time, each answered and then closed.
//
//   http_file_server.exe <folder> <port file> <parent process id>
//
// It listens on a free port, writes the port number (decimal, then CR LF) to
// <port file> once it accepts connections, and ends by itself when the parent
// process has ended. Every request head is appended to <folder>\requests.log.
//
// <folder>\rules.txt, read anew for every request, changes how paths are
// answered; one rule a line, "<path> <action> [argument]", path compared
// without letter case and without the query:
//   <path> 404            that status with a small HTML page (any number)
//   <path> 302 <location> a redirect (any 3xx) to <location>
//   <path> cut            the file's full length announced, half of it sent
//   <path> split          the file sent in two parts 300 ms apart
//   <path> silent         the request read, then nothing sent: the connection
//                         stays open until the client closes it, and then
//                         "closed by the client" is appended to the log
//   <path> stall          the file's full length announced, half of it sent,
//                         then silent as above
//   <path> unsized        the file sent without a length, ended by the close
// A path without a rule gets its file (GET; HEAD gets the head only) or 404.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_root;
HANDLE g_parent = nullptr;

void AppendLog(const std::string& text);

// Keeps the connection open without sending anything until the client closes
// it (or the parent ends); what the client sends is read and dropped.
void StaySilent(SOCKET s) {
    char buffer[512];
    while (::WaitForSingleObject(g_parent, 0) == WAIT_TIMEOUT) {
        const int n = ::recv(s, buffer, sizeof(buffer), 0);
        if (n > 0 || (n < 0 && ::WSAGetLastError() == WSAETIMEDOUT)) continue;
        AppendLog("closed by the client\r\n");
        return;
    }
}

std::string ReadFileText(const std::string& path, bool& found) {
    found = false;
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        bytes.resize(::GetFileSize(file, nullptr));
        DWORD read = 0;
        if (!bytes.empty()) ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        bytes.resize(read);
        found = true;
    }
    ::CloseHandle(file);
    return bytes;
}

void AppendLog(const std::string& text) {
    HANDLE file = ::CreateFileA((g_root + "\\requests.log").c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

struct Rule {
    std::string action;
    std::string argument;
};

bool FindRule(const std::string& path, Rule& rule) {
    bool found = false;
    const std::string rules = ReadFileText(g_root + "\\rules.txt", found);
    std::size_t start = 0;
    while (start < rules.size()) {
        std::size_t end = rules.find('\n', start);
        if (end == std::string::npos) end = rules.size();
        std::string line = rules.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        char rulePath[1024] = "", action[64] = "", argument[1024] = "";
        if (std::sscanf(line.c_str(), "%1023s %63s %1023s", rulePath, action, argument) < 2) continue;
        if (Lower(rulePath) == Lower(path)) {
            rule.action = action;
            rule.argument = argument;
            return true;
        }
    }
    return false;
}

bool SendAll(SOCKET s, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = ::send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Head(int status, const char* reason, std::size_t length, const std::string& extra = std::string()) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " +
           (status == 200 ? "application/octet-stream" : "text/html") +
           "\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra + "Connection: close\r\n\r\n";
}

void Answer(SOCKET s) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const int n = ::recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    AppendLog(request.substr(0, request.find("\r\n\r\n") + 4));

    char method[16] = "", target[2048] = "";
    if (std::sscanf(request.c_str(), "%15s %2047s", method, target) != 2) return;
    std::string path = target;
    path = path.substr(0, path.find('?'));
    const bool head = std::string(method) == "HEAD";

    Rule rule;
    const bool ruled = FindRule(path, rule);
    if (ruled && rule.action == "silent") {
        StaySilent(s);
        return;
    }
    if (ruled && std::atoi(rule.action.c_str()) >= 100) {
        const int status = std::atoi(rule.action.c_str());
        if (status >= 300 && status < 400) {
            SendAll(s, Head(status, "Moved", 0, "Location: " + rule.argument + "\r\n"));
        } else {
            const std::string page = "<html><body><h1>Error " + rule.action + "</h1></body></html>";
            SendAll(s, Head(status, "Error", page.size()) + (head ? std::string() : page));
        }
        return;
    }

    bool found = false;
    std::string body;
    if (path.find("..") == std::string::npos) {
        std::string file = path;
        for (char& c : file) {
            if (c == '/') c = '\\';
        }
        body = ReadFileText(g_root + file, found);
    }
    if (!found) {
        const std::string page = "<html><body><h1>404 Not Found</h1></body></html>";
        SendAll(s, Head(404, "Not Found", page.size()) + (head ? std::string() : page));
        return;
    }
    const std::string head200 = Head(200, "OK", body.size());
    if (head) {
        SendAll(s, head200);
    } else if (ruled && rule.action == "cut") {
        SendAll(s, head200 + body.substr(0, body.size() / 2));
    } else if (ruled && rule.action == "stall") {
        SendAll(s, head200 + body.substr(0, body.size() / 2));
        StaySilent(s);
    } else if (ruled && rule.action == "unsized") {
        std::string unsized = head200;
        const std::size_t length = unsized.find("Content-Length: ");
        unsized.erase(length, unsized.find("\r\n", length) + 2 - length);
        SendAll(s, unsized + body);
    } else if (ruled && rule.action == "split") {
        SendAll(s, head200 + body.substr(0, body.size() / 2));
        ::Sleep(300);
        SendAll(s, body.substr(body.size() / 2));
    } else {
        SendAll(s, head200 + body);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: http_file_server <folder> <port file> <parent process id>\n");
        return 2;
    }
    g_root = argv[1];
    const std::string portFile = argv[2];
    g_parent = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
    if (g_parent == nullptr) return 3;

    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 4;
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof(address);
    if (listener == INVALID_SOCKET || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 5;
    }

    // Written under another name first, so the test never reads half a number.
    const std::string partial = portFile + ".part";
    HANDLE file = ::CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 6;
    const std::string port = std::to_string(ntohs(address.sin_port)) + "\r\n";
    DWORD written = 0;
    ::WriteFile(file, port.data(), static_cast<DWORD>(port.size()), &written, nullptr);
    ::CloseHandle(file);
    if (!::MoveFileExA(partial.c_str(), portFile.c_str(), MOVEFILE_REPLACE_EXISTING)) return 7;

    while (::WaitForSingleObject(g_parent, 0) == WAIT_TIMEOUT) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener, &readable);
        timeval wait{0, 200 * 1000};
        if (::select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
        SOCKET client = ::accept(listener, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        DWORD timeout = 5000;
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
        Answer(client);
        // A graceful close: the client reads everything that was sent.
        ::shutdown(client, SD_SEND);
        char drain[512];
        while (::recv(client, drain, sizeof(drain), 0) > 0) {
        }
        ::closesocket(client);
    }
    ::closesocket(listener);
    ::WSACleanup();
    return 0;
}
