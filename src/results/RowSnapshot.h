#pragma once
// A copy of one results row, as removal and backup read it and write it back,
// and the one table of what a row's category is called.
//
// A row carries its category as a ScanCategory, never as the text its
// Category column shows: code that acts on rows switches on it without a
// default, so the compiler lists every place a new category must be handled,
// and every text of a category is made from the table below.

#include <string>
#include <vector>

#include "scan/ScanEvent.h"

// The texts of one category that makes rows.
struct RowCategory {
    ScanCategory category;
    const char* column;  // the Category column's text
    // The TYPE word of the action log's and the backup manifest's records:
    // a stored format, never to change for an existing category.
    const char* record;
    const char* risk;    // the Status column's text of a new row
    bool highRisk;       // the risk text shown in the high-risk colour
};

// Every category that makes rows, in the order the scan first reports them.
inline constexpr RowCategory kRowCategories[] = {
    {CatRegKey, "RegKey", "REGKEY", "high risk", true},
    {CatRegValue, "RegValue", "REGKEY", "high risk", true},  // stored logs record values as keys
    {CatFile, "File", "FILE", "high risk", true},
    {CatFolder, "Folder", "DIRECTORY", "high risk", true},
    {CatCookie, "Cookie", "COOKIE", "moderate risk", false},
    {CatProcess, "Process", "PROCESS", "high risk", true},
};

// The table's row for `category`; null for a category that makes no rows
// (the ends of the folder and drive walks).
constexpr const RowCategory* FindRowCategory(ScanCategory category) {
    for (const RowCategory& row : kRowCategories) {
        if (row.category == category) return &row;
    }
    return nullptr;
}

// The Category column's text of `category`; "" for a category that makes no rows.
constexpr const char* RowCategoryText(ScanCategory category) {
    const RowCategory* row = FindRowCategory(category);
    return row != nullptr ? row->column : "";
}

struct CRowSnapshot {
    std::string name;    // column 0: the threat's name
    ScanCategory category = CatFile;  // what column 1 shows (see kRowCategories)
    std::string value;   // column 2: the key, value, file, folder or cookie path
    std::string status;  // column 3: the risk text, later the outcome
    int row = 0;         // the row's index in the list
    int checked = 0;     // 1 when the row's check box is ticked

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
