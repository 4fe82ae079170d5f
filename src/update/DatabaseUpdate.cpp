#include "update/DatabaseUpdate.h"

#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <vector>

#include "database/ThreatDatabase.h"
#include "platform/Crypto.h"
#include "platform/Internet.h"
#include "platform/Text.h"
#include "settings/VendorSite.h"
#include "update/VendorSignature.h"

const unsigned kAlreadyUpdatedStyle = MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST | MB_SETFOREGROUND;

namespace {

// The update page is asked for as a browser would, never from a cache.
constexpr const char* kUserAgent = "Microsoft Internet Explorer";
constexpr const char* kRequestHeaders = "Accept: */*\r\n\r\n";
constexpr DWORD kPageFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;

// Sets every wait limit that a WinINet handle takes. The session handle
// keeps the connect limit; the connection and request handles keep the send
// and receive limits (some WinINet versions take those nowhere else).
void SetWaitLimits(HINTERNET handle, int timeoutMs) {
    DWORD timeout = static_cast<DWORD>(timeoutMs);
    for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                               INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                               INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
        ::InternetSetOptionA(handle, option, &timeout, sizeof(timeout));
    }
}

// One GET whose every network wait (connecting, sending the request, waiting
// for the next bytes of the answer) gives up after the time given to Open.
class BoundedGet {
public:
    // Sends the request for `address` with the extra `headers` and the
    // request `flags` and waits for the answer's head; false when any step
    // fails or a wait runs out.
    bool Open(const std::string& address, const char* headers, DWORD flags, int timeoutMs) {
        session_.Reset(::InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (!session_) return false;
        SetWaitLimits(session_.Get(), timeoutMs);
        DWORD retries = 1;
        ::InternetSetOptionA(session_.Get(), INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof(retries));

        std::string host(address.size() + 1, '\0');
        std::string path(address.size() + 1, '\0');
        std::string query(address.size() + 1, '\0');
        URL_COMPONENTSA parts{};
        parts.dwStructSize = sizeof(parts);
        parts.lpszHostName = host.data();
        parts.dwHostNameLength = static_cast<DWORD>(host.size());
        parts.lpszUrlPath = path.data();
        parts.dwUrlPathLength = static_cast<DWORD>(path.size());
        parts.lpszExtraInfo = query.data();
        parts.dwExtraInfoLength = static_cast<DWORD>(query.size());
        const DWORD headersLength = headers ? static_cast<DWORD>(std::strlen(headers)) : 0;
        if (!::InternetCrackUrlA(address.c_str(), 0, 0, &parts) ||
            (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
            // Other schemes go through the general call; its waits are the system's.
            request_.Reset(::InternetOpenUrlA(session_.Get(), address.c_str(), headers, headersLength, flags, 0));
            return static_cast<bool>(request_);
        }
        connection_.Reset(::InternetConnectA(session_.Get(), host.c_str(), parts.nPort, nullptr, nullptr,
                                             INTERNET_SERVICE_HTTP, 0, 0));
        if (!connection_) return false;
        SetWaitLimits(connection_.Get(), timeoutMs);
        const std::string target = std::string(path.c_str()) + query.c_str();
        if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
        request_.Reset(::HttpOpenRequestA(connection_.Get(), "GET", target.empty() ? "/" : target.c_str(), nullptr,
                                          nullptr, nullptr, flags, 0));
        if (!request_) return false;
        SetWaitLimits(request_.Get(), timeoutMs);
        return ::HttpSendRequestA(request_.Get(), headers, headersLength, nullptr, 0) != FALSE;
    }

    HINTERNET Handle() const { return request_.Get(); }

private:
    // Closed in reverse order: the request, the connection, the session.
    platform::UniqueInternet session_;
    platform::UniqueInternet connection_;
    platform::UniqueInternet request_;
};

// Milliseconds since `start` (a GetTickCount value).
DWORD ElapsedSince(DWORD start) { return ::GetTickCount() - start; }

// Reads the response body of `request` to its end; false when a read fails
// or the whole page takes longer than `limitMs`.
// The first read takes what InternetQueryDataAvailable reported; the rest is
// read in 512-byte blocks, since a page may arrive in more than one piece.
bool ReadPage(HINTERNET request, DWORD available, std::string& page, DWORD start, DWORD limitMs) {
    std::string text;
    if (available > 0) {
        std::vector<char> first(available + 1);
        DWORD read = 0;
        if (::InternetReadFile(request, first.data(), available, &read)) text.assign(first.data(), read);
    }
    char block[512];
    for (;;) {
        if (ElapsedSince(start) > limitMs) return false;
        DWORD read = 0;
        if (!::InternetReadFile(request, block, sizeof(block), &read)) return false;
        if (read == 0) break;
        text.append(block, read);
    }
    page = std::move(text);
    return true;
}

// The numeric answer to HttpQueryInfoA `query`; false when the request has
// none (not HTTP, or the header is missing).
bool QueryNumber(HINTERNET request, DWORD query, DWORD& number) {
    DWORD size = sizeof(number);
    return ::HttpQueryInfoA(request, query | HTTP_QUERY_FLAG_NUMBER, &number, &size, nullptr) != FALSE;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The text after the last `separator` (the whole text when there is none).
std::string AfterLast(const std::string& text, char separator) {
    const std::size_t pos = platform::FindLastChar(text, separator);
    return pos == platform::npos ? text : text.substr(pos + 1);
}

// True when `name` can only name a file directly inside a folder: not empty,
// not "." or "..", and without path separators, drive colons, wildcards or
// other characters that Windows file names can't hold.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t pos = 0; pos < name.size(); pos = platform::NextCharPos(name, pos)) {
        const unsigned char c = static_cast<unsigned char>(name[pos]);
        if (platform::IsLeadByte(name[pos])) continue;
        if (c < 0x20 || std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// True when the file at `path` loads as a threat database: it parses, its
// root is NA and it holds at least one threat. The program's own list is not
// touched; a scratch list takes the records.
bool IsThreatDatabase(const std::string& path) {
    CThreatList scratch;
    LoadOutcome outcome;
    return LoadThreatDatabase(path, scratch, &outcome) >= 0 && outcome.parsed && scratch.Count() >= 1;
}

// Deletes a file at scope end unless released; used for the temporary copy.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::DeleteFileA(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

// Downloads `address` through the URL cache into the new file `path`: the
// answer must be a success with every announced byte. Each wait for bytes is
// bounded by the session's timeouts, so a server that stops sending ends the
// download with false.
bool DownloadToFile(const std::string& address, const std::string& path, int timeoutMs) {
    BoundedGet get;
    if (!get.Open(address, kRequestHeaders, INTERNET_FLAG_RELOAD, timeoutMs)) return false;
    const HINTERNET request = get.Handle();
    DWORD status = 0;
    if (QueryNumber(request, HTTP_QUERY_STATUS_CODE, status) && (status < 200 || status > 299)) return false;
    DWORD announced = 0;
    const bool lengthKnown = QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH, announced);

    platform::UniqueFile file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::vector<char> block(64 * 1024);
    unsigned long long received = 0;
    for (;;) {
        DWORD read = 0;
        if (!::InternetReadFile(request, block.data(), static_cast<DWORD>(block.size()), &read)) return false;
        if (read == 0) break;
        DWORD written = 0;
        if (!::WriteFile(file.Get(), block.data(), read, &written, nullptr) || written != read) return false;
        received += read;
    }
    return !lengthKnown || received == announced;
}

// Fetches the signature file at `address` into `signature`: the answer must
// be a success of at most kMaxSignatureBytes bytes with every announced byte.
// A longer one is refused when its length is announced or as soon as more
// has arrived, without reading on.
bool DownloadSignature(const std::string& address, std::string& signature, int timeoutMs) {
    BoundedGet get;
    if (!get.Open(address, kRequestHeaders, INTERNET_FLAG_RELOAD, timeoutMs)) return false;
    const HINTERNET request = get.Handle();
    DWORD status = 0;
    if (QueryNumber(request, HTTP_QUERY_STATUS_CODE, status) && (status < 200 || status > 299)) return false;
    DWORD announced = 0;
    const bool lengthKnown = QueryNumber(request, HTTP_QUERY_CONTENT_LENGTH, announced);
    if (lengthKnown && announced > kMaxSignatureBytes) return false;

    std::string received;
    char block[512];
    for (;;) {
        DWORD read = 0;
        if (!::InternetReadFile(request, block, sizeof(block), &read)) return false;
        if (read == 0) break;
        received.append(block, read);
        if (received.size() > kMaxSignatureBytes) return false;
    }
    if (lengthKnown && received.size() != announced) return false;
    signature = std::move(received);
    return true;
}

// The SHA-256 digest of the whole file `file`, read from its start.
bool DigestOfFile(HANDLE file, std::string& digest) {
    if (::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    platform::CSha256 hash;
    std::vector<char> block(64 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) return false;
        if (read == 0) break;
        if (!hash.Add(block.data(), read)) return false;
    }
    return hash.Finish(digest);
}

// Puts a copy of `source` at `target` in one step: the bytes go into a new
// temporary file in `folder` (the target's folder, so the rename stays on one
// volume), which then replaces the target by a rename. A reader sees either
// the old file or the whole new one; on failure the target is unchanged and
// the temporary file is gone.
bool InstallCopy(const std::string& source, const std::string& folder, const std::string& target) {
    char temporary[MAX_PATH];
    if (::GetTempFileNameA(folder.c_str(), "vdb", 0, temporary) == 0) return false;
    TemporaryFile copy(temporary);
    if (!::CopyFileA(source.c_str(), copy.Path().c_str(), FALSE)) return false;
    if (!::MoveFileExA(copy.Path().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return false;
    }
    copy.Release();
    return true;
}

}  // namespace

std::string UpdatePageAddress() { return VendorPageAddress(kUpdatePagePath); }

std::string DatabaseAddressFromPage(std::string_view page) {
    std::string text = platform::ToLower(page);
    const std::size_t body = platform::FindText(text, "<body>");
    if (body != platform::npos) {
        text.erase(0, body + 6);
        const std::size_t end = platform::FindText(text, "</body>");
        if (end != platform::npos) text.erase(end);
    }
    std::size_t first = 0;
    while (first < text.size() && IsSpace(text[first])) ++first;
    std::size_t last = text.size();
    while (last > first && IsSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

CDatabaseUpdate::CDatabaseUpdate(std::string currentDatabasePath, std::string programFolder,
                                 UpdateCallbacks callbacks)
    : currentDatabasePath_(std::move(currentDatabasePath)),
      programFolder_(std::move(programFolder)),
      callbacks_(std::move(callbacks)) {}

void CDatabaseUpdate::ShowStatus(const char* text) const {
    if (callbacks_.showStatus) callbacks_.showStatus(text);
}

void CDatabaseUpdate::Pause() const {
    if (callbacks_.pause) {
        callbacks_.pause(pauseMs);
    } else {
        ::Sleep(static_cast<DWORD>(pauseMs));
    }
}

int CDatabaseUpdate::FailDownload(const char* text) const {
    ShowStatus(text);
    Pause();
    return 0;
}

bool CDatabaseUpdate::Run(const std::string& pageAddress) {
    bool pageRead = false;
    if (!FetchUpdateInfo(pageAddress, pageRead)) {
        ShowStatus(pageRead ? kUpdateNotAvailableText : kUpdateNoConnectionText);
        Pause();
        return false;
    }
    ShowStatus(kUpdateDownloadingText);
    return DownloadDatabase() == 1;
}

bool CDatabaseUpdate::FetchUpdateInfo(const std::string& address, bool& pageRead) {
    pageRead = false;
    ::DeleteUrlCacheEntryA(address.c_str());
    std::string page;
    {
        const DWORD start = ::GetTickCount();
        BoundedGet get;
        if (!get.Open(address, kRequestHeaders, kPageFlags, networkTimeoutMs)) return false;
        DWORD available = 0;
        // When the size can't be asked for, the page counts as read and empty.
        if (::InternetQueryDataAvailable(get.Handle(), &available, 0, 0) &&
            !ReadPage(get.Handle(), available, page, start, static_cast<DWORD>(networkTimeoutMs))) {
            return false;
        }
    }  // the request is closed before the session and its connection

    pageRead = true;
    newDatabaseUrl = DatabaseAddressFromPage(page);
    newDatabaseName = AfterLast(newDatabaseUrl, '/');
    targetPath = programFolder_ + "\\" + newDatabaseName;

    if (!platform::EqualsNoCase(newDatabaseName, AfterLast(currentDatabasePath_, '\\'))) return true;
    if (callbacks_.askYesNo) return callbacks_.askYesNo(kAlreadyUpdatedText, kAlreadyUpdatedCaption, kAlreadyUpdatedStyle);
    return ::MessageBoxA(nullptr, kAlreadyUpdatedText, kAlreadyUpdatedCaption, kAlreadyUpdatedStyle) == IDYES;
}

int CDatabaseUpdate::DownloadDatabase() {
    // A name with a path in it (or none at all) would put the file somewhere
    // other than beside the program.
    if (!IsPlainFileName(newDatabaseName)) return FailDownload(kUpdateDownloadFailedText);

    const std::string signatureUrl = newDatabaseUrl + kSignatureSuffix;
    ::DeleteUrlCacheEntryA(newDatabaseUrl.c_str());
    ::DeleteUrlCacheEntryA(signatureUrl.c_str());
    char temporaryFolder[MAX_PATH];
    char downloaded[MAX_PATH];
    const DWORD folderLength = ::GetTempPathA(sizeof(temporaryFolder), temporaryFolder);
    if (folderLength == 0 || folderLength >= sizeof(temporaryFolder) ||
        ::GetTempFileNameA(temporaryFolder, "vdl", 0, downloaded) == 0) {
        return FailDownload(kUpdateDownloadFailedText);
    }
    TemporaryFile download(downloaded);
    if (!DownloadToFile(newDatabaseUrl, download.Path(), networkTimeoutMs)) {
        return FailDownload(kUpdateDownloadFailedText);
    }
    // Only the vendor's own database may go beside the program: the bytes
    // received must carry the signature of a key the program carries. The
    // file stays open, shared for reading only, from the check until it is
    // copied, so nothing can change it in between.
    std::string signature;
    if (!DownloadSignature(signatureUrl, signature, networkTimeoutMs)) return FailDownload(kUpdateNotVerifiedText);
    const platform::UniqueFile held(::CreateFileA(download.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string digest;
    if (!held || !DigestOfFile(held.Get(), digest)) return FailDownload(kUpdateDownloadFailedText);
    if (!SignedByOneOf(CarriedVendorKeys(), digest, signature)) return FailDownload(kUpdateNotVerifiedText);
    // Even a signed file must be a usable database before it may replace anything.
    if (!IsThreatDatabase(download.Path())) return FailDownload(kUpdateDownloadFailedText);
    if (!InstallCopy(download.Path(), programFolder_, targetPath)) return FailDownload(kUpdateCreateFailedText);

    ShowStatus(kUpdateSettingPathsText);
    Pause();
    ShowStatus(kUpdateCompleteText);
    Pause();
    return 1;
}
