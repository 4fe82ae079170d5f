#include "update/DatabaseUpdate.h"

#include <windows.h>
#include <urlmon.h>
#include <wininet.h>

#include <cstring>
#include <vector>

#include "database/ThreatDatabase.h"
#include "platform/Internet.h"
#include "platform/Text.h"
#include "settings/VendorSite.h"

const unsigned kAlreadyUpdatedStyle = MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST | MB_SETFOREGROUND;

namespace {

// The update page is asked for as a browser would, never from a cache.
constexpr const char* kUserAgent = "Microsoft Internet Explorer";
constexpr const char* kRequestHeaders = "Accept: */*\r\n\r\n";
constexpr DWORD kPageFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;

// Reads the response body of `request` to its end; false when a read fails.
// The first read takes what InternetQueryDataAvailable reported; the rest is
// read in 512-byte blocks, since a page may arrive in more than one piece.
bool ReadPage(HINTERNET request, DWORD available, std::string& page) {
    std::string text;
    if (available > 0) {
        std::vector<char> first(available + 1);
        DWORD read = 0;
        if (::InternetReadFile(request, first.data(), available, &read)) text.assign(first.data(), read);
    }
    char block[512];
    for (;;) {
        DWORD read = 0;
        if (!::InternetReadFile(request, block, sizeof(block), &read)) return false;
        if (read == 0) break;
        text.append(block, read);
    }
    page = std::move(text);
    return true;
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
        platform::UniqueInternet session(
            ::InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (!session) return false;
        platform::UniqueInternet request(::InternetOpenUrlA(session.Get(), address.c_str(), kRequestHeaders,
                                                            static_cast<DWORD>(std::strlen(kRequestHeaders)),
                                                            kPageFlags, 0));
        if (!request) return false;
        DWORD available = 0;
        // When the size can't be asked for, the page counts as read and empty.
        if (::InternetQueryDataAvailable(request.Get(), &available, 0, 0) &&
            !ReadPage(request.Get(), available, page)) {
            return false;
        }
    }  // the request is closed before the session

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

    ::DeleteUrlCacheEntryA(newDatabaseUrl.c_str());
    char cacheFile[261] = "";
    if (::URLDownloadToCacheFileA(nullptr, newDatabaseUrl.c_str(), cacheFile, sizeof(cacheFile), 0, nullptr) != S_OK) {
        return FailDownload(kUpdateDownloadFailedText);
    }
    // Whatever the server sent (an error page, a cut-off file) must be a
    // usable database before it may replace anything.
    if (!IsThreatDatabase(cacheFile)) return FailDownload(kUpdateDownloadFailedText);
    if (!InstallCopy(cacheFile, programFolder_, targetPath)) return FailDownload(kUpdateCreateFailedText);

    ShowStatus(kUpdateSettingPathsText);
    Pause();
    ShowStatus(kUpdateCompleteText);
    Pause();
    return 1;
}
