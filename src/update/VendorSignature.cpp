#include "update/VendorSignature.h"

#include <windows.h>

#include "platform/Crypto.h"

namespace {

BOOL CALLBACK CollectKey(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
    auto* keys = reinterpret_cast<std::vector<std::string>*>(param);
    const HRSRC found = ::FindResourceA(module, name, type);
    const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (bytes) keys->emplace_back(static_cast<const char*>(bytes), ::SizeofResource(module, found));
    return TRUE;
}

}  // namespace

std::vector<std::string> CarriedVendorKeys(void* module) {
    std::vector<std::string> keys;
    const HMODULE from = module ? static_cast<HMODULE>(module) : ::GetModuleHandleA(nullptr);
    ::EnumResourceNamesA(from, kVendorKeyResourceType, &CollectKey, reinterpret_cast<LONG_PTR>(&keys));
    return keys;
}

bool SignedByOneOf(const std::vector<std::string>& keys, const std::string& digest, const std::string& signature) {
    for (const std::string& key : keys) {
        if (platform::VerifyDigest(key, digest, signature)) return true;
    }
    return false;
}
