// dbtool's signing commands run as child processes: a new key pair signs a
// database whose signature its public key verifies, and nothing else does;
// the sample database comes signed with the current development key.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/Crypto.h"
#include "platform/Registry.h"
#include "support/ChildProcess.h"
#include "support/DevelopmentKeys.h"
#include "support/Scratch.h"

using testing_support::ChildResult;
using testing_support::DevelopmentKey;
using testing_support::DevelopmentKeyPath;
using testing_support::ReadFileBytes;
using testing_support::RunChild;
using testing_support::ScratchFolder;

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

ChildResult DbTool(const std::string& arguments) {
    return RunChild(Quoted(platform::GetModuleFolder(false) + "\\dbtool.exe") + " " + arguments);
}

}  // namespace

TEST(DbToolSigning, SignedDatabaseVerifiesUntilOneByteChanges) {
    ScratchFolder folder;
    const std::string privateKey = folder / "vendor.private.key";
    const std::string publicKey = folder / "vendor.public.key";
    ASSERT_EQ(DbTool("keygen " + Quoted(privateKey) + " " + Quoted(publicKey)).exitCode, 0u);
    unsigned bits = 0;
    EXPECT_TRUE(platform::PublicKeyBits(ReadFileBytes(publicKey), bits));
    EXPECT_EQ(bits, 3072u);

    const std::string database = folder.WriteFile("pests.db", std::string("\x9b\xe9\xe6\x99 database bytes", 19));
    ASSERT_EQ(DbTool("sign " + Quoted(privateKey) + " " + Quoted(database)).exitCode, 0u);
    EXPECT_EQ(ReadFileBytes(database + ".sig").size(), 384u);
    const ChildResult verified = DbTool("verify " + Quoted(publicKey) + " " + Quoted(database));
    EXPECT_EQ(verified.exitCode, 0u) << verified.output;
    EXPECT_EQ(verified.output, "verified\r\n");

    // Another key, or the file changed by one byte: not verified.
    const std::string otherKey = Quoted(DevelopmentKeyPath(DevelopmentKey::Current, false));
    EXPECT_EQ(DbTool("verify " + otherKey + " " + Quoted(database)).exitCode, 2u);
    std::string changed = ReadFileBytes(database);
    changed[5] ^= 0x01;
    folder.WriteFile("pests.db", changed);
    const ChildResult refused = DbTool("verify " + Quoted(publicKey) + " " + Quoted(database));
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_EQ(refused.output, "NOT verified\r\n");

    // Files that are missing or of the wrong kind are errors, not verdicts.
    EXPECT_EQ(DbTool("verify " + Quoted(publicKey) + " " + Quoted(folder / "none.db")).exitCode, 1u);
    EXPECT_EQ(DbTool("verify " + Quoted(privateKey) + " " + Quoted(database)).exitCode, 1u);
    EXPECT_EQ(DbTool("sign " + Quoted(publicKey) + " " + Quoted(database)).exitCode, 1u);
    ::DeleteFileA((database + ".sig").c_str());
    EXPECT_EQ(DbTool("verify " + Quoted(publicKey) + " " + Quoted(database)).exitCode, 1u);
}

TEST(DbToolSigning, KeygenNeverReplacesAKey) {
    ScratchFolder folder;
    const std::string privateKey = folder.WriteFile("vendor.private.key", "the vendor's key");
    const ChildResult result = DbTool("keygen " + Quoted(privateKey) + " " + Quoted(folder / "vendor.public.key"));
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_NE(result.output.find("must not exist yet"), std::string::npos) << result.output;
    EXPECT_EQ(ReadFileBytes(privateKey), "the vendor's key");
    EXPECT_EQ(::GetFileAttributesA((folder / "vendor.public.key").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(DbToolSigning, SampleDatabaseIsSignedWithTheCurrentDevelopmentKey) {
    const std::string sample = Quoted(platform::GetModuleFolder(false) + "\\pests03-22-04.db");
    EXPECT_EQ(DbTool("verify " + Quoted(DevelopmentKeyPath(DevelopmentKey::Current, false)) + " " + sample).exitCode, 0u);
    EXPECT_EQ(DbTool("verify " + Quoted(DevelopmentKeyPath(DevelopmentKey::Next, false)) + " " + sample).exitCode, 2u);
}
