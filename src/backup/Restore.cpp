#include "backup/Restore.h"

#include "backup/Backup.h"
#include "backup/RestoreJob.h"
#include "framework/BackgroundWork.h"
#include "framework/Product.h"
#include "framework/Prompt.h"

namespace {

constexpr UINT kMessageFlags = MB_SETFOREGROUND | MB_TOPMOST;

int Show(HWND owner, const std::string& text, UINT flags) {
    return framework::Prompt().MessageBox(owner, text, kProductName, flags | kMessageFlags);
}

}  // namespace

void RestoreFromBackup(HWND owner, const CSettingsStore& settings) {
    framework::FileDialogRequest request;
    request.owner = owner;
    request.filter = kArchiveFilter;
    request.flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    std::string archive;
    if (!framework::Prompt().OpenFile(request, archive)) return;

    CRestoreJob job(archive, settings);
    bool checked = false;
    RunWhileResponsive(owner, [&] { checked = job.Check(); });
    if (!checked) {
        Show(owner, "Nothing was restored from\n" + archive + "\n\n" + job.Problem(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (Show(owner, job.Question(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    RunWhileResponsive(owner, [&] { job.RestoreAll(); });
    Show(owner, job.Summary(), MB_OK | MB_ICONEXCLAMATION);
}
