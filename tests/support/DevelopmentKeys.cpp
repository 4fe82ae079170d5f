#include "support/DevelopmentKeys.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "database/ThreatDatabase.h"
#include "platform/Crypto.h"
#include "platform/Registry.h"
#include "update/VendorSignature.h"

namespace testing_support {

std::string DevelopmentKeyPath(DevelopmentKey key, bool privateHalf) {
    return platform::GetModuleFolder(false) + "\\keys\\development-only-" +
           (key == DevelopmentKey::Current ? "current" : "next") + (privateHalf ? ".private.key" : ".public.key");
}

std::string DevelopmentSignature(const std::string& bytes, DevelopmentKey key) {
    std::string privateKey;
    std::string digest;
    std::string signature;
    if (!ReadWholeFile(DevelopmentKeyPath(key, true), privateKey) || !platform::Sha256(bytes, digest) ||
        !platform::SignDigest(privateKey, digest, signature)) {
        return std::string();
    }
    return signature;
}

bool ProgramTrustsDevelopmentKey(const std::string& programPath) {
    std::string publicKey;
    if (!ReadWholeFile(DevelopmentKeyPath(DevelopmentKey::Current, false), publicKey)) return false;
    const HMODULE program = ::LoadLibraryExA(programPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!program) return false;
    const std::vector<std::string> keys = CarriedVendorKeys(program);
    ::FreeLibrary(program);
    return std::find(keys.begin(), keys.end(), publicKey) != keys.end();
}

}  // namespace testing_support
