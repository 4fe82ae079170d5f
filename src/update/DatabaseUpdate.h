#pragma once
// The database update without its window: reads the vendor's update page for
// the address of the newest threat database, compares its file name with the
// database in use and installs the new file beside the program, but only a
// file that carries the vendor's signature (update/VendorSignature.h). The update
// window only shows the status texts handed to it and closes with OK when
// Run (or DownloadDatabase) reports a new file at `targetPath`.
//
// Everything runs on the calling thread and blocks it while the network
// calls run; the callbacks are called on that thread too. Every network wait
// is bounded (networkTimeoutMs), so a dead or silent server ends the update
// with its failure text instead of holding it.
//
// The update window, on the first tick of its timer (after showing
// kUpdateCheckingText for a second), runs it on a worker thread while the
// window keeps handling its messages:
//   CDatabaseUpdate update(settings.databasePath, platform::GetModuleFolder(false),
//                          {showOnLabel, sleep, askOnTheWindowThread});
//   close with update.Run(UpdatePageAddress()) ? IDOK : IDCANCEL;
// after OK its caller sets databasePath to update.targetPath.

#include <functional>
#include <string>
#include <string_view>

// Path of the update page on the vendor site.
inline constexpr const char* kUpdatePagePath = "/update/update.htm";

// The status texts, in the order they can appear.
inline constexpr const char* kUpdateCheckingText = "Checking for new DB version";
inline constexpr const char* kUpdateDownloadingText = "Downloading latest DB";
inline constexpr const char* kUpdateSettingPathsText = "Setting DB paths";
inline constexpr const char* kUpdateCompleteText = "Update Complete!";
inline constexpr const char* kUpdateNotAvailableText = "Updated DB not available";
inline constexpr const char* kUpdateNoConnectionText = "Please connect to internet and try again";
inline constexpr const char* kUpdateDownloadFailedText = "Download Failed!";
// The download has no signature of the vendor that the program can verify.
inline constexpr const char* kUpdateNotVerifiedText = "Download not verified, not installed!";
inline constexpr const char* kUpdateCreateFailedText = "Unable to create file on disk!";

// How long each final status text stays up, in milliseconds.
inline constexpr int kUpdatePauseMs = 1500;

// The longest the update waits on the network at one time, in milliseconds:
// for a connection, for the request to be taken, for the next bytes of an
// answer, and for the whole update page.
inline constexpr int kUpdateNetworkTimeoutMs = 30000;

// The question asked when the published file has the name of the database in
// use; a message box without owner window, Yes downloads it again.
inline constexpr const char* kAlreadyUpdatedText =
    "Your reference file is already updated!\nDo you still want to download the latest file?";
inline constexpr const char* kAlreadyUpdatedCaption = "Alert";
extern const unsigned kAlreadyUpdatedStyle;  // MB_YESNO | MB_ICONEXCLAMATION | MB_TOPMOST | MB_SETFOREGROUND

// The address of the update page: the vendor site followed by kUpdatePagePath.
std::string UpdatePageAddress();

// The database address an update page holds: the whole page lower-cased; if
// it has "<body>", only what follows it, cut again before "</body>" when that
// follows; white space trimmed at both ends.
std::string DatabaseAddressFromPage(std::string_view page);

// What the update tells its window. Every member may be left empty: no status
// is shown, pauses use Sleep and the question is a real MessageBoxA.
struct UpdateCallbacks {
    // Shows one status line (the window's label). The window's thread is
    // blocked until the update returns, so the window should repaint at once.
    std::function<void(const std::string& text)> showStatus;
    // Keeps the last status up for `ms` milliseconds.
    std::function<void(int ms)> pause;
    // Asks a Yes/No question (text, caption, MessageBox style); true for Yes.
    std::function<bool(const std::string& text, const std::string& caption, unsigned style)> askYesNo;
};

class CDatabaseUpdate {
public:
    // `currentDatabasePath` is the settings' databasePath; `programFolder` is
    // the executable's folder without a trailing backslash (GetModuleFolder),
    // where the new file is put.
    CDatabaseUpdate(std::string currentDatabasePath, std::string programFolder, UpdateCallbacks callbacks);

    // The check and the download that follow the window's opening text: true
    // (close with OK) when a new database is at `targetPath`, false (Cancel)
    // otherwise, after the failure's status text and pause.
    bool Run(const std::string& pageAddress);

    // Reads the update page at `address` and fills newDatabaseUrl,
    // newDatabaseName and targetPath. True when a download should follow: the
    // published name differs from the current database's (letter case
    // ignored) or the user answered Yes to the "already updated" question.
    // `pageRead` tells whether the page was read at all.
    bool FetchUpdateInfo(const std::string& address, bool& pageRead);

    // Downloads newDatabaseUrl and its signature file (newDatabaseUrl +
    // kSignatureSuffix, at most kMaxSignatureBytes; the old cache entries of
    // both removed first) and, only when a key the program carries
    // (CarriedVendorKeys) verifies that signature over the downloaded bytes
    // and the file loads as a threat database with at least one threat, puts
    // it at targetPath in one step (any previous file there is replaced,
    // never half-written). 1 on success after "Setting DB paths" and
    // "Update Complete!"; 0 after "Download Failed!", kUpdateNotVerifiedText
    // (no signature, or none that verifies) or "Unable to create file on
    // disk!", with every existing file left as it was.
    int DownloadDatabase();

    int pauseMs = kUpdatePauseMs;
    int networkTimeoutMs = kUpdateNetworkTimeoutMs;
    std::string newDatabaseName;  // last path segment of newDatabaseUrl
    std::string newDatabaseUrl;   // as read from the update page
    std::string targetPath;       // programFolder + "\" + newDatabaseName

private:
    void ShowStatus(const char* text) const;
    void Pause() const;
    // Shows `text`, pauses and returns 0 (a failed download).
    int FailDownload(const char* text) const;

    std::string currentDatabasePath_;
    std::string programFolder_;
    UpdateCallbacks callbacks_;
};
