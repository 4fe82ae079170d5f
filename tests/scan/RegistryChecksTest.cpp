#include <aclapi.h>
#include <gtest/gtest.h>

#include "platform/UniqueHandle.h"
#include "scan/RegistryScan.h"
#include "scan/ScanMessages.h"
#include "scan/ScanTestKit.h"
#include "support/Scratch.h"

namespace {

using scan_test::ScanRig;
using testing_support::ScratchRegistryKey;

const char kBase[] = "Software\\VorlundScanTest";

// Sets a DACL that lets everyone read the key (and undo this) but not open it with full access.
bool ProtectKey(const std::string& path, bool protect) {
    platform::UniqueRegKey key;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC, key.Receive()) != ERROR_SUCCESS) return false;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    if (!::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return false;
    alignas(ACL) char buffer[256];
    auto* acl = reinterpret_cast<PACL>(buffer);
    ::InitializeAcl(acl, sizeof(buffer), ACL_REVISION);
    ::AddAccessAllowedAce(acl, ACL_REVISION, protect ? (KEY_READ | WRITE_DAC | DELETE) : KEY_ALL_ACCESS, everyone);
    SECURITY_DESCRIPTOR descriptor;
    ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
    const LONG result = ::RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, &descriptor);
    ::FreeSid(everyone);
    return result == ERROR_SUCCESS;
}

TEST(RegistryKeyCheck, NamesTheRootOrFindsItAndRewritesMain) {
    ScratchRegistryKey base(kBase);
    base.Write("", "x");
    ScratchRegistryKey present(std::string(kBase) + "\\Present");
    present.Write("v", "1");
    ScratchRegistryKey machineBase(kBase, HKEY_LOCAL_MACHINE);
    ScratchRegistryKey machine(std::string(kBase) + "\\OnlyInMachine", HKEY_LOCAL_MACHINE);
    machine.Write("v", "1");
    struct Case {
        const char* main;
        const char* value;
        bool exists;
        const char* mainAfter;
        const char* foundRoot;  // the root reported for a key that exists
    };
    const Case cases[] = {
        {"HKEY_CURRENT_USER", "Present", true, "HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
        {"hkey_current_user", "Present", true, "hkey_current_user", "HKEY_CURRENT_USER"},  // case does not matter
        {"HKCU", "Present", true, "HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},  // searched, then rewritten
        {"HKLM", "Present", true, "HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
        {"HKLM", "OnlyInMachine", true, "HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
        {"", "OnlyInMachine", true, "HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
        {"HKEY_LOCAL_MACHINE", "Present", false, "HKEY_LOCAL_MACHINE", ""},
        {"HKCU", "Absent", false, "HKCU", ""},  // not found: left as it was
    };
    for (const Case& c : cases) {
        std::string main = c.main, root;
        EXPECT_EQ(RegistryKeyExists(main, kBase, c.value, &root), c.exists) << c.main << " " << c.value;
        EXPECT_EQ(main, c.mainAfter) << c.main << " " << c.value;
        EXPECT_EQ(root, c.foundRoot) << c.main << " " << c.value;
    }
}

TEST(RegistryKeyCheck, KeyWithoutFullAccessCountsAsAbsent) {
    const std::string path = std::string(kBase) + "\\Locked";
    ScratchRegistryKey locked(path);
    locked.Write("v", "1");
    ASSERT_TRUE(ProtectKey(path, true));
    platform::UniqueRegKey probe;
    const bool enforced =
        ::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, probe.Receive()) != ERROR_SUCCESS;
    std::string main = "HKEY_CURRENT_USER";
    const bool keyFound = RegistryKeyExists(main, kBase, "Locked");
    const bool valueFound = RegistryValueExists("HKEY_CURRENT_USER", path, "v");
    ProtectKey(path, false);  // so that the scratch key can be deleted
    if (!enforced) GTEST_SKIP() << "this registry does not enforce key security";
    EXPECT_FALSE(keyFound);
    EXPECT_FALSE(valueFound);
}

TEST(RegistryValueCheck, ReadsTheNamedOrDefaultValueUnderTheNamedOrFirstRoot) {
    ScratchRegistryKey withDefault(std::string(kBase) + "\\WithDefault");
    withDefault.Write("", "set");
    withDefault.Write("name", "1");
    ScratchRegistryKey noDefault(std::string(kBase) + "\\NoDefault");
    noDefault.Write("name", std::string(300, 'x').c_str());
    struct Case {
        const char* main;
        const char* sub;
        const char* value;
        bool exists;
    };
    const Case cases[] = {
        {"HKEY_CURRENT_USER", "WithDefault", "name", true},
        {"HKEY_CURRENT_USER", "WithDefault", "", true},  // empty name: the default value
        {"HKEY_CURRENT_USER", "NoDefault", "", false},
        {"HKEY_CURRENT_USER", "NoDefault", "name", false},  // data longer than the 260-byte buffer
        {"HKCU", "WithDefault", "name", true},              // tried under every root
        {"HKEY_USERS", "WithDefault", "name", false},
        {"HKEY_CURRENT_USER", "Missing", "name", false},
    };
    for (const Case& c : cases) {
        std::string root;
        EXPECT_EQ(RegistryValueExists(c.main, std::string(kBase) + "\\" + c.sub, c.value, &root), c.exists)
            << c.main << " " << c.sub << " [" << c.value << "]";
        EXPECT_EQ(root, c.exists ? "HKEY_CURRENT_USER" : "") << c.main << " " << c.sub << " [" << c.value << "]";
    }
    // Under the root where the value really is, whatever the spelling.
    ScratchRegistryKey users(std::string(".DEFAULT\\") + kBase, HKEY_USERS);
    users.Write("only-here", "1");
    for (const char* main : {"", "HKU", "hkey_users"}) {
        std::string root;
        EXPECT_TRUE(RegistryValueExists(main, users.Path(), "only-here", &root)) << main;
        EXPECT_EQ(root, "HKEY_USERS") << main;
    }
}

TEST(RegistryWorker, ReportsEveryKeyThenEveryValueAndEndsEachPass) {
    ScratchRegistryKey base(kBase);
    ScratchRegistryKey present(std::string(kBase) + "\\Present");
    present.Write("v", "1");
    ScanRig rig;
    ASSERT_TRUE(scan_test::LoadList(R"(<NA>
<SW NAME="Alpha"><REGISTRY><KEYS>
  <REGKEY MAIN="hkey_current_user" SUB="Software\VorlundScanTest" VALUE="Present"/>
  <REGKEY MAIN="HKCU" SUB="Software\VorlundScanTest" VALUE="Absent"/>
</KEYS><VALUES>
  <REGVALUE MAIN="HKCU" SUB="Software\VorlundScanTest\Present" VALUE="v"/>
</VALUES></REGISTRY></SW>
<SW NAME="Beta"><REGISTRY><KEYS>
  <REGKEY MAIN="HKLM" SUB="Software\VorlundScanTest" VALUE="Present"/>
</KEYS></REGISTRY></SW>
<SW NAME="Gamma"><REGISTRY><KEYS>
  <REGKEY MAIN="HKEY_CURRENT_USER" SUB="Software\VorlundScanTest" VALUE="Present"/>
</KEYS><VALUES>
  <REGVALUE MAIN="HKEY_CURRENT_USER" SUB="Software\VorlundScanTest\Present" VALUE="gone"/>
</VALUES></REGISTRY></SW>
</NA>)",
                                    rig.list));
    rig.choices.scanRegistry = 1;
    ASSERT_TRUE(rig.RunChained(UM_SCAN_REGISTRY));

    const std::string key = "Software\\VorlundScanTest";
    const std::string keyText = key + "\\Present";
    const std::vector<std::string> expected = {
        "Progress RegKey|Alpha|hkey_current_user\\" + keyText + "|hkey_current_user|" + key + "|Present",
        // A finding names the root the item was found under, in full.
        "Finding RegKey|Alpha|hkey_current_user\\" + keyText + "|HKEY_CURRENT_USER|" + key + "|Present",
        "Progress RegKey|Alpha|HKCU\\" + key + "\\Absent|HKCU|" + key + "|Absent",
        "Progress RegKey|Beta|HKLM\\" + keyText + "|HKLM|" + key + "|Present",
        "Finding RegKey|Beta|HKLM\\" + keyText + "|HKEY_CURRENT_USER|" + key + "|Present",
        "Progress RegKey|Gamma|HKEY_CURRENT_USER\\" + keyText + "|HKEY_CURRENT_USER|" + key + "|Present",
        "Finding RegKey|Gamma|HKEY_CURRENT_USER\\" + keyText + "|HKEY_CURRENT_USER|" + key + "|Present",
        "PhaseDone RegKey|||||",
        "Progress RegValue|Alpha|HKCU\\" + keyText + "\\v|HKCU|" + keyText + "|v",
        "Finding RegValue|Alpha|HKCU\\" + keyText + "\\v|HKEY_CURRENT_USER|" + keyText + "|v",
        "Progress RegValue|Gamma|HKEY_CURRENT_USER\\" + keyText + "\\gone|HKEY_CURRENT_USER|" + keyText + "|gone",
        "PhaseDone RegValue|||||",
    };
    EXPECT_EQ(rig.recorder.lines, expected);
    EXPECT_EQ(rig.recorder.statusTexts, (std::vector<std::string>{"RegKey Scan Completed!", "Scan Completed!"}));

    const auto& alpha = rig.list.Records()[0];
    const auto& beta = rig.list.Records()[1];
    const auto& gamma = rig.list.Records()[2];
    EXPECT_EQ(alpha.status, ThreatStatus::Found);       // its last check, the value, was found
    EXPECT_EQ(beta.status, ThreatStatus::Scanning);     // no value items: the value pass only marked it
    EXPECT_EQ(gamma.status, ThreatStatus::NotFound);   // key found, but the last check failed
    EXPECT_EQ(alpha.regKeys[0].found, 1);
    EXPECT_EQ(alpha.regKeys[1].found, 0);
    EXPECT_EQ(alpha.regKeys[1].main, "HKCU");  // not found: not rewritten
    EXPECT_EQ(beta.regKeys[0].main, "HKEY_CURRENT_USER");
    EXPECT_EQ(alpha.regValues[0].main, "HKCU");  // value checks never rewrite
    EXPECT_EQ(alpha.regValues[0].found, 1);
    EXPECT_EQ(gamma.regValues[0].found, 0);
}

TEST(RegistryWorker, EmptyListSendsOnlyBothPhaseEnds) {
    ScanRig rig;
    rig.choices.scanRegistry = 1;
    ASSERT_TRUE(rig.RunChained(UM_SCAN_REGISTRY));
    EXPECT_EQ(rig.recorder.lines, (std::vector<std::string>{"PhaseDone RegKey|||||", "PhaseDone RegValue|||||"}));
}

}  // namespace
