#include "platform/ProtectedData.h"

#include <windows.h>
#include <wincrypt.h>

#include <limits>

namespace platform {

namespace {

DATA_BLOB Blob(std::string_view bytes) {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));  // read only by the system
    return blob;
}

// Takes the system's output blob into `out` and frees it.
void TakeBlob(DATA_BLOB& system, std::string& out) {
    std::string bytes(reinterpret_cast<const char*>(system.pbData), system.cbData);
    ::SecureZeroMemory(system.pbData, system.cbData);
    ::LocalFree(system.pbData);
    out.swap(bytes);
}

bool Fits(std::string_view bytes) { return bytes.size() <= std::numeric_limits<DWORD>::max(); }

}  // namespace

bool ProtectForAccount(std::string_view plain, std::string_view purpose, std::string& blob) {
    if (!Fits(plain) || !Fits(purpose)) return false;
    DATA_BLOB in = Blob(plain);
    DATA_BLOB entropy = Blob(purpose);
    DATA_BLOB out{};
    if (!::CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    TakeBlob(out, blob);
    return true;
}

bool UnprotectForAccount(std::string_view blob, std::string_view purpose, std::string& plain) {
    if (blob.empty() || !Fits(blob) || !Fits(purpose)) return false;
    DATA_BLOB in = Blob(blob);
    DATA_BLOB entropy = Blob(purpose);
    DATA_BLOB out{};
    if (!::CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    TakeBlob(out, plain);
    return true;
}

}  // namespace platform
