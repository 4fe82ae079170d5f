#include "support/ScriptedPrompt.h"

#include <utility>

namespace testing_support {

void ScriptedPrompt::AnswerMessage(int button) {
    Answer answer;
    answer.button = button;
    messages_.push_back(answer);
}

void ScriptedPrompt::AnswerFolder(framework::FolderChoice choice, std::string path) {
    Answer answer;
    answer.folder = choice;
    answer.path = std::move(path);
    folders_.push_back(answer);
}

void ScriptedPrompt::AnswerFile(bool chosen, std::string path) {
    Answer answer;
    answer.fileChosen = chosen;
    answer.path = std::move(path);
    files_.push_back(answer);
}

ScriptedPrompt::Answer ScriptedPrompt::Next(std::deque<Answer>& queue) {
    if (queue.empty()) return Answer{};
    Answer answer = queue.front();
    queue.pop_front();
    return answer;
}

int ScriptedPrompt::MessageBox(HWND, const std::string& text, const std::string& caption, UINT flags) {
    log_.push_back({Kind::MessageBox, text, caption, flags});
    return Next(messages_).button;
}

framework::FolderChoice ScriptedPrompt::BrowseForFolder(HWND, const std::string& title, std::string& path) {
    log_.push_back({Kind::Folder, title, {}, 0});
    const Answer answer = Next(folders_);
    if (answer.folder == framework::FolderChoice::Chosen) path = answer.path;
    return answer.folder;
}

bool ScriptedPrompt::File(Kind kind, const framework::FileDialogRequest& request, std::string& path) {
    log_.push_back({kind, request.initialFile, request.filter, request.flags});
    const Answer answer = Next(files_);
    if (answer.fileChosen) path = answer.path;
    return answer.fileChosen;
}

bool ScriptedPrompt::OpenFile(const framework::FileDialogRequest& request, std::string& path) {
    return File(Kind::OpenFile, request, path);
}

bool ScriptedPrompt::SaveFile(const framework::FileDialogRequest& request, std::string& path) {
    return File(Kind::SaveFile, request, path);
}

}  // namespace testing_support
