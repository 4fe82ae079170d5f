#pragma once
// A prompt for tests: records every question the code under test asks and
// answers from a script instead of showing a window. Install it for a scope
// with framework::ScopedPrompt.

#include <deque>
#include <string>
#include <vector>

#include "framework/Prompt.h"

namespace testing_support {

class ScriptedPrompt final : public framework::IPrompt {
public:
    enum class Kind { MessageBox, Folder, OpenFile, SaveFile };

    // One question as it was asked.
    struct Shown {
        Kind kind;
        std::string text;      // message text, browser title or initial file name
        std::string caption;   // message caption or file filter
        unsigned flags;        // message box or file dialog flags
    };

    // One scripted answer, used by the next question of its kind.
    struct Answer {
        int button = 1;                    // IDOK
        framework::FolderChoice folder = framework::FolderChoice::Cancelled;
        bool fileChosen = false;
        std::string path;
    };

    // Answers for the questions to come, in order, per kind. A question with
    // no scripted answer gets IDOK, a cancelled browser, a cancelled dialog.
    void AnswerMessage(int button);
    void AnswerFolder(framework::FolderChoice choice, std::string path = {});
    void AnswerFile(bool chosen, std::string path = {});

    const std::vector<Shown>& Log() const { return log_; }

    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT flags) override;
    framework::FolderChoice BrowseForFolder(HWND owner, const std::string& title, std::string& path) override;
    bool OpenFile(const framework::FileDialogRequest& request, std::string& path) override;
    bool SaveFile(const framework::FileDialogRequest& request, std::string& path) override;

private:
    Answer Next(std::deque<Answer>& queue);
    bool File(Kind kind, const framework::FileDialogRequest& request, std::string& path);

    std::deque<Answer> messages_, folders_, files_;
    std::vector<Shown> log_;
};

}  // namespace testing_support
