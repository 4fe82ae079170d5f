#pragma once
// What the update window shows the user, and for how long, written out as the
// user reads it. The update tests compare what the update did with this one
// table, never with the program's own constants, so that a changed word or
// pause in the program fails them.

namespace wording {

inline constexpr char kChecking[] = "Checking for new DB version";
inline constexpr char kDownloading[] = "Downloading latest DB";
inline constexpr char kSettingPaths[] = "Setting DB paths";
inline constexpr char kComplete[] = "Update Complete!";
inline constexpr char kNotAvailable[] = "Updated DB not available";
inline constexpr char kNoConnection[] = "Please connect to internet and try again";
inline constexpr char kDownloadFailed[] = "Download Failed!";
inline constexpr char kNotVerified[] = "Download not verified, not installed!";
inline constexpr char kCreateFailed[] = "Unable to create file on disk!";
// Each final status stays up this long, in milliseconds.
inline constexpr int kPauseMs = 1500;
// The question when the published file has the name of the database in use.
inline constexpr char kAlreadyUpdated[] =
    "Your reference file is already updated!\nDo you still want to download the latest file?";
inline constexpr char kAlreadyUpdatedCaption[] = "Alert";

}  // namespace wording
