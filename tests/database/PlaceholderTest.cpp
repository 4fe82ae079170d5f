// Path placeholders are replaced one name after the other, in the order
// PFDir, WinDir, SysDir, Sys32Dir, each everywhere in the path: whatever the
// program-files folder is, the loaded path is what those four replacements
// in turn give, even where one replacement makes room for a later one.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "database/ThreatDatabase.h"
#include "support/ScopedEnvironment.h"
#include "support/Scratch.h"

namespace {

// `text` with every `what` replaced by `with`, from the left.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

std::string Folder(UINT (WINAPI* get)(LPSTR, UINT)) {
    char buffer[MAX_PATH];
    return std::string(buffer, get(buffer, MAX_PATH));
}

}  // namespace

TEST(PathPlaceholders, ReplacedOneNameAfterTheOther) {
    const std::string windows = Folder(&::GetWindowsDirectoryA);
    const std::string system32 = Folder(&::GetSystemDirectoryA);
    const std::string system16 = windows + "\\System";
    const char* const programFiles[] = {"X:\\Apps", "C:\\Win", "in", "D:\\Sys", "Dir", "PFDir", "Q:\\WinDir\\x"};
    const char* const paths[] = {
        "PFDir\\a;WinDir\\b;SysDir\\c;Sys32Dir\\d", "PFDirDir", "WPFDirDir", "PFDir32Dir", "SPFDir",
        "PFDirWinDir", "WinDirPFDir", "Sys32DirSysDir", "no placeholder", "PFDi", "PPFDirFDir",
    };
    testing_support::ScratchFolder folder;
    for (const char* value : programFiles) {
        testing_support::ScopedEnvironment programFilesAs("ProgramFiles", value);
        std::string document = "<NA><SW><FILES>";
        for (const char* path : paths) document += std::string("<FILE PATH=\"") + path + "\"/>";
        document += "</FILES></SW></NA>";
        ScrambleBytes(document);
        CThreatList list;
        ASSERT_EQ(LoadThreatDatabase(folder.WriteFile("p.db", document), list), 11);
        for (std::size_t i = 0; i < std::size(paths); ++i) {
            std::string expected = Replaced(paths[i], "PFDir", value);
            expected = Replaced(expected, "WinDir", windows);
            expected = Replaced(expected, "SysDir", system16);
            expected = Replaced(expected, "Sys32Dir", system32);
            EXPECT_EQ(list.Records()[0].files[i].path, expected) << "ProgramFiles " << value << ", " << paths[i];
        }
    }
}
