#pragma once
// The small status window of the database update: run modally, it shows
// "Checking for new DB version" for a second, then runs the update
// (CDatabaseUpdate) on the window's thread, showing each status text in its
// one line, and closes by itself: IDOK when a new database is at targetPath,
// IDCANCEL otherwise. The window does not respond while the update runs; it
// has no cancel button. Dragging anywhere on it moves it.
//
// The caller, after OK, points the settings at the new file:
//
//   CUpdateDialog update(settings_.databasePath);
//   if (update.DoModal(Handle()) == IDOK) settings_.databasePath = update.targetPath;

#include <windows.h>

#include <string>

#include "controls/ColorEdit.h"
#include "controls/SkinDialog.h"

class CUpdateDialog : public CSkinDialog {
public:
    // Updates against the database in use at `currentDatabasePath`, reading
    // the vendor site's update page and putting the new file beside the program.
    explicit CUpdateDialog(std::string currentDatabasePath);
    // The same with another update page address and another folder for the
    // new file (a mirror; tests).
    CUpdateDialog(std::string currentDatabasePath, std::string pageAddress, std::string programFolder);

    // Where the new database was put; set only when the run ended with IDOK.
    std::string targetPath;

    // Timer that starts the update one second after the window opens.
    static constexpr UINT_PTR kStartTimer = 102;
    static constexpr UINT kStartDelayMs = 1000;

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);

    // Shows `text` in the status line and paints it at once (the thread is
    // about to block).
    void ShowStatus(const std::string& text);

    static const framework::MessageEntry<CUpdateDialog> kMessages[];

    std::string currentDatabasePath_;
    std::string pageAddress_;
    std::string programFolder_;
    CColorLabel message_;
};
