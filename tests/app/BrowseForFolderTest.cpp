// Choosing a folder: the chosen path, or the initial one after a cancel or
// an unusable choice (which is explained).

#include <windows.h>

#include <gtest/gtest.h>

#include "app/BrowseForFolder.h"
#include "support/ScriptedPrompt.h"

using framework::FolderChoice;
using testing_support::ScriptedPrompt;

TEST(BrowseForFolder, GivesTheChoiceOrKeepsTheInitialFolder) {
    struct Case {
        FolderChoice choice;
        const char* chosen;
        const char* expected;
        bool explained;
    };
    const Case cases[] = {
        {FolderChoice::Chosen, "C:\\windows\\temp", "C:\\windows\\temp", false},
        {FolderChoice::Cancelled, "", "C:\\before", false},
        {FolderChoice::Unusable, "", "C:\\before", true},
        {FolderChoice::Chosen, "", "C:\\before", true},   // a choice without a path is no choice
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        framework::ScopedPrompt scope(prompt);
        prompt.AnswerFolder(c.choice, c.chosen);
        EXPECT_EQ(BrowseForFolder("Select a folder to scan:", "C:\\before"), c.expected) << c.chosen;

        const auto& log = prompt.Log();
        ASSERT_EQ(log.size(), c.explained ? 2u : 1u) << c.chosen;
        EXPECT_EQ(log[0].kind, ScriptedPrompt::Kind::Folder);
        EXPECT_EQ(log[0].text, "Select a folder to scan:");
        if (!c.explained) continue;
        EXPECT_EQ(log[1].kind, ScriptedPrompt::Kind::MessageBox);
        EXPECT_EQ(log[1].text, "Cannot use this path!");
        EXPECT_EQ(log[1].caption, "Vorlund v3.2");
        EXPECT_EQ(log[1].flags, static_cast<unsigned>(MB_OK | MB_ICONEXCLAMATION));
    }
}
