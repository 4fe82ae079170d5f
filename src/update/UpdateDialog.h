#pragma once
// The small status window of the database update: run modally, it shows
// "Checking for new DB version" for a second, then runs the update
// (CDatabaseUpdate) on a worker thread, showing each status text in its one
// line, and closes by itself: IDOK when a new database is at targetPath,
// IDCANCEL otherwise. Its thread keeps handling messages meanwhile, so the
// window and its owner behind it keep painting; the owner takes no input
// while the window is up, and the window has no cancel button (the update's
// network waits are bounded instead). Dragging anywhere on it moves it.
//
// The caller, after OK, points the settings at the new file:
//
//   CUpdateDialog update(settings_.databasePath);
//   if (update.DoModal(Handle()) == IDOK) settings_.databasePath = update.targetPath;

#include <windows.h>

#include <string>

#include "controls/ColorEdit.h"
#include "controls/SkinDialog.h"
#include "platform/UniqueHandle.h"
#include "update/DatabaseUpdate.h"

class CUpdateDialog : public CSkinDialog {
public:
    // Updates against the database in use at `currentDatabasePath`, reading
    // the vendor site's update page and putting the new file beside the program.
    explicit CUpdateDialog(std::string currentDatabasePath);
    // The same with another update page address and another folder for the
    // new file (a mirror; tests).
    CUpdateDialog(std::string currentDatabasePath, std::string pageAddress, std::string programFolder);

    // Waits for an update still running (its window already gone).
    ~CUpdateDialog() override;

    // Where the new database was put; set only when the run ended with IDOK.
    std::string targetPath;

    // The longest one network wait of the update may last.
    int networkTimeoutMs = kUpdateNetworkTimeoutMs;

    // Timer that starts the update one second after the window opens.
    static constexpr UINT_PTR kStartTimer = 102;
    static constexpr UINT kStartDelayMs = 1000;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // What the worker asks the window thread for. The worker sends the first
    // two and waits for the answer; it posts the last one as it ends.
    static constexpr UINT UM_UPDATE_STATUS = WM_APP + 1;    // lParam: the text (const char*)
    static constexpr UINT UM_UPDATE_QUESTION = WM_APP + 2;  // lParam: a Question; result: the button
    static constexpr UINT UM_UPDATE_DONE = WM_APP + 3;      // wParam: 1 when a new database is in place

    struct Question {
        std::string text;
        std::string caption;
        unsigned style;
    };

    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnWorkerStatus(WPARAM wParam, LPARAM lParam);
    LRESULT OnWorkerQuestion(WPARAM wParam, LPARAM lParam);
    LRESULT OnWorkerDone(WPARAM wParam, LPARAM lParam);

    // The update itself, with callbacks that reach this window through
    // `window`; true when a new database is at `installedPath`.
    bool RunUpdate(HWND window, std::string& installedPath) const;
    static unsigned __stdcall WorkerProc(void* self);

    // Shows `text` in the status line and paints it at once.
    void ShowStatus(const std::string& text);

    static const framework::MessageEntry<CUpdateDialog> kMessages[];

    std::string currentDatabasePath_;
    std::string pageAddress_;
    std::string programFolder_;
    CColorLabel message_;
    platform::UniqueHandleObject worker_;
    std::string workerTarget_;  // written by the worker before it posts UM_UPDATE_DONE
};
