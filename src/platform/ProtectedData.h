#pragma once
// Data protected for the current Windows account with the system's per-user
// data protection (CryptProtectData): only this account on this machine can
// unprotect it again. `purpose` is mixed in, so data protected for one
// purpose does not unprotect for another. Never shows any user interface.

#include <string>
#include <string_view>

namespace platform {

// The protected form of `plain`; false (and `blob` untouched) on failure.
bool ProtectForAccount(std::string_view plain, std::string_view purpose, std::string& blob);

// `plain` back from a blob ProtectForAccount made with the same purpose, on
// this account; false (and `plain` untouched) for anything else.
bool UnprotectForAccount(std::string_view blob, std::string_view purpose, std::string& plain);

}  // namespace platform
