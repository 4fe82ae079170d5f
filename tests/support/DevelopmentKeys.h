#pragma once
// The development signing keys that the build makes into keys\ beside the
// test programs: "current" signs the sample database and the tests' updates,
// "next" stands for the key a release changes to. Test programs carry both
// public keys as the program's vendor keys (update/VendorSignature.h).

#include <string>

namespace testing_support {

enum class DevelopmentKey { Current, Next };

// The file of the private or public half of `key`.
std::string DevelopmentKeyPath(DevelopmentKey key, bool privateHalf);

// The signature file of `bytes` by `key` (what dbtool sign writes); "" when
// the key can't be read or used.
std::string DevelopmentSignature(const std::string& bytes, DevelopmentKey key = DevelopmentKey::Current);

// True when the program at `programPath` carries the current development
// key among its vendor keys (as a build without release keys does).
bool ProgramTrustsDevelopmentKey(const std::string& programPath);

}  // namespace testing_support
