#pragma once
// A results host for removal and backup tests: rows held in memory, every
// message and status update recorded, the save dialog answered by the test.

#include <string>
#include <vector>

#include "results/RowSnapshot.h"

class TestResultsHost : public IResultsHost {
public:
    bool resultsMode = true;
    std::vector<CRowSnapshot> rows;
    std::vector<std::string> messages;
    int statusUpdates = 0;
    bool answerSave = true;
    std::string savePath;
    int saveAsked = 0;

    // Adds a checked (or unchecked) row with the risk text of a new finding.
    void Add(ScanCategory category, const std::string& value, bool checked = true,
             const std::string& name = "Test Threat") {
        CRowSnapshot row;
        row.name = name;
        row.category = category;
        row.value = value;
        row.status = "high risk";
        row.row = static_cast<int>(rows.size());
        row.checked = checked ? 1 : 0;
        rows.push_back(row);
    }
    // Adds a checked registry row (CatRegKey or CatRegValue) for a finding the
    // scan made under `root` (a full root name) at key `key` (and, for a
    // value, `valueName`), shown as `shown`.
    void AddRegistry(ScanCategory category, const std::string& shown, const std::string& root,
                     const std::string& key, const std::string& valueName = {}) {
        Add(category, shown);
        rows.back().regRoot = root;
        rows.back().regKey = key;
        rows.back().regValueName = valueName;
    }
    std::string Status(std::size_t i) const { return rows[i].status; }

    bool InResultsMode() const override { return resultsMode; }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    std::vector<CRowSnapshot> CollectRows() const override { return rows; }
    void UpdateRowStatus(const CRowSnapshot& snapshot) override {
        ++statusUpdates;
        if (snapshot.row >= 0 && snapshot.row < RowCount()) {
            rows[static_cast<std::size_t>(snapshot.row)].status = snapshot.status;
            rows[static_cast<std::size_t>(snapshot.row)].checked = snapshot.checked;
        }
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskArchivePath(std::string& path) override {
        ++saveAsked;
        if (answerSave) path = savePath;
        return answerSave;
    }
};
