#pragma once
// The results page: the child dialog of the main window's page frame that
// receives the scan events, a batch at a time, turns every finding into a
// checked row and keeps the finding counter and three text lines up to date.
// It only shows the events: the scan's sequence of phases is followed by its
// receiver (ScanReceiver.h), in the scan layer. Removal and backup read the
// rows back as snapshots.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/CheckListCtrl.h"
#include "controls/ColorEdit.h"
#include "framework/Dialog.h"
#include "platform/Gdi.h"
#include "results/RowSnapshot.h"
#include "scan/ScanChain.h"
#include "scan/ScanReceiver.h"

class CIgnoreList;
class CScanEvent;

class CResultsPage : public framework::CDialog {
public:
    static constexpr COLORREF kRowText = 0x3E5654;
    static constexpr COLORREF kHighRisk = 0x0000FF;
    static constexpr COLORREF kStatusColor = 0x007D00;
    static constexpr COLORREF kCellBackground = 0xFFFFFF;

    // The events the page receives belong to the scan `sequence` names; its
    // receiver follows that scan's phases (see CScanEventReceiver::FollowPhases).
    // What it names must outlive the page.
    explicit CResultsPage(const ScanSequence& sequence);

    // Where the scan workers report (valid once the page's window exists).
    ScanEventTarget EventTarget() const { return receiver_.Target(); }

    // Empties the list and returns the three lines to their idle texts.
    void ResetResults();
    // A snapshot of every row, in list order, each cell's text whole; registry
    // rows also carry the root, key and value name their finding was made at.
    std::vector<CRowSnapshot> CollectRows() const;
    // Writes a snapshot's check mark and status back to its row; nothing for
    // a row index at or beyond the row count.
    void UpdateRowStatus(const CRowSnapshot& snapshot);

    // Findings on `list` get no row and are not counted; after the scan the
    // status line says how many there were. `list` (null: none) must outlive
    // the page; its owner keeps it loaded.
    void SetIgnoreList(const CIgnoreList* list) { ignored_ = list; }
    // Called with the selected rows when the user chooses "Ignore in future
    // scans" (the list's context menu); it puts them on the ignore list or
    // refuses. Afterwards every one of those rows that the list holds leaves
    // the page.
    using IgnoreHandler = std::function<void(const std::vector<CRowSnapshot>&)>;
    void SetIgnoreHandler(IgnoreHandler handler) { ignoreHandler_ = std::move(handler); }
    // Offers the selected rows to the ignore handler, as the context menu's
    // command does.
    void IgnoreSelectedRows();
    // Findings left out of the rows since the last reset.
    int IgnoredCount() const { return ignoredFindings_; }

    int RowCount() const { return list_.RowCount(); }
    int FindingCount() const { return findings_; }
    CCheckListCtrl& List() { return list_; }
    std::string LineText(int id) const;

    // Opens the gate and deletes every event still queued (before the window
    // goes, once the scan has been stopped).
    void DiscardPendingEvents() const { receiver_.DiscardPending(); }

    // Call right after CScanThread::StopScan. A stopped worker hands over
    // nothing more, but what it handed over before the stop is still queued:
    // its findings and progress are shown now, while the end of a phase among
    // them neither requests the next phase nor reports the end of the scan
    // (StopScan has already sent UM_SCAN_FINISHED). Opens the gate.
    void ScanStopped();

private:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    LRESULT OnScanEvent(WPARAM wParam, LPARAM lParam);
    // Handles a batch in order. Only the last text meant for the progress
    // line and the count line is shown, once, at the end of the batch or
    // before the end of a phase.
    void HandleEvents(const std::vector<CScanEvent>& events);
    void HandleEvent(const CScanEvent& event);
    void ShowPendingLines();
    LRESULT OnIgnored(WPARAM wParam, LPARAM lParam);
    // The list's context menu (right click, the context-menu key).
    LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
    void OnIgnoreCommand() { IgnoreSelectedRows(); }
    // After a scan: the status line counts the findings left out, if any.
    void ShowIgnoredCount();
    LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    // Stops the list's painting until the refresh timer (or the end of a
    // phase, or a reset) resumes it; then the list repaints once.
    void SuspendListPainting();
    void ResumeListPainting();

    void SetupList();
    void AddFinding(const CScanEvent& event);
    void EndPhase(const CScanEvent& event);
    // Sets a cell's text (null leaves it) and colour without repainting at once.
    void FillCell(int row, int column, const char* text, COLORREF textColor);
    // Fills a cell of a row just inserted, whose records are `cells`.
    void FillNewCell(int row, int column, CCheckListCell* cells, const char* text, COLORREF textColor);
    // Ticks a row just added (its first record) and keeps the header box in step.
    void CheckNewRow(int row, CCheckListCell& first);
    void SetLine(int id, const std::string& text);
    void ShowCount();

    // Where a registry row's item was found, as its finding event said.
    // Empty for rows of other categories.
    struct RegistryPlace {
        std::string root;       // the full root name
        std::string key;        // the key path below it (a key row's own key)
        std::string valueName;  // a value row's value name
    };
    static RegistryPlace PlaceOf(const CScanEvent& event);
    // What each row's finding event said, kept per row in step with the list
    // (rows are only appended, and both are emptied together), because the
    // shown texts can't be taken apart again reliably.
    struct RowOrigin {
        ScanCategory category;
        RegistryPlace place;
    };
    std::vector<RowOrigin> rowOrigins_;

    ScanSequence sequence_;
    const CIgnoreList* ignored_ = nullptr;
    IgnoreHandler ignoreHandler_;
    int ignoredFindings_ = 0;
    int findings_ = 0;
    // Set while ScanStopped shows what was handed over before the stop:
    // phase ends show nothing then.
    bool stopping_ = false;
    bool listSuspended_ = false;
    // What the progress and count lines are to show once the batch is handled.
    std::string progressText_;
    bool progressChanged_ = false;
    bool countChanged_ = false;
    std::vector<CScanEvent> batch_;  // reused from batch to batch

    CColorLabel statusLine_;
    CColorLabel countLine_;
    CColorLabel progressLine_;
    CCheckListCtrl list_;
    platform::UniqueFont listFont_;
    platform::UniqueImageList headerImages_;
    CScanEventReceiver receiver_;

    static const framework::MessageEntry<CResultsPage> kMessages[];
};
