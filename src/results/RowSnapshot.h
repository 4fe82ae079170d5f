#pragma once
// A copy of one results row, as removal and backup read it and write it back.

#include <string>
#include <vector>

struct CRowSnapshot {
    std::string name;      // column 0: the threat's name
    std::string category;  // column 1: "RegKey", "RegValue", "File", "Folder", "Cookie" or "Process"
    std::string value;     // column 2: the key, value, file, folder or cookie path
    std::string status;    // column 3: the risk text, later the outcome
    int row = 0;           // the row's index in the list
    int checked = 0;       // 1 when the row's check box is ticked

    // Registry rows only: exactly what the scan tested, so that removal and
    // backup act on the key or value that was found and never re-parse the
    // displayed text. `regRoot` is the full root name the item was found
    // under ("HKEY_LOCAL_MACHINE"), `regKey` the key path below it, and
    // `regValueName` the value's name (RegValue rows; it may hold backslashes).
    // All empty for other rows.
    std::string regRoot;
    std::string regKey;
    std::string regValueName;
};

// What removal and backup need from the window that runs them: the results
// rows, a way to write an outcome back, the program's message box and the
// save dialog. The main window provides it over its results page and prompts.
class IResultsHost {
public:
    virtual ~IResultsHost() = default;
    // True while the results page is shown (the main window's results mode).
    virtual bool InResultsMode() const = 0;
    virtual int RowCount() const = 0;
    virtual std::vector<CRowSnapshot> CollectRows() const = 0;
    // Writes the snapshot's status (and check mark) into its row.
    virtual void UpdateRowStatus(const CRowSnapshot& snapshot) = 0;
    // The program's message box: OK button, exclamation icon, product caption.
    virtual void ShowMessage(const std::string& text) = 0;
    // The save dialog for the backup archive; false when the user cancels.
    virtual bool AskArchivePath(std::string& path) = 0;
};
