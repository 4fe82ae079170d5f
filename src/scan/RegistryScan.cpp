#include "scan/RegistryScan.h"

#include <windows.h>

#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"
#include "scan/ScanWorker.h"

namespace {

using platform::RegistryRoot;

bool KeyOpens(HKEY root, const std::string& path) {
    platform::UniqueRegKey key;
    return ::RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, key.Receive()) == ERROR_SUCCESS;
}

bool ValueReads(HKEY root, const std::string& sub, const std::string& value) {
    platform::UniqueRegKey key;
    if (::RegOpenKeyExA(root, sub.c_str(), 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS) return false;
    BYTE data[260] = {};
    DWORD size = sizeof(data);
    return ::RegQueryValueExA(key.Get(), value.c_str(), nullptr, nullptr, data, &size) == ERROR_SUCCESS;
}

// The root under which `opens` holds: the root `main` names, or, when it names
// none, the first of the five in search order. Null when there is none.
template <class Opens>
const RegistryRoot* ResolveRoot(const std::string& main, Opens opens) {
    if (const RegistryRoot* named = platform::FindRegistryRoot(main)) return opens(named->key) ? named : nullptr;
    for (const RegistryRoot& root : platform::RegistryRoots()) {
        if (opens(root.key)) return &root;
    }
    return nullptr;
}

// Tests every item of one kind; the item types share main, sub, value and found.
// `test(item, root)` returns true when the item is present and then sets `root`
// to the full name of the root it was found under; the finding carries that
// name, so that removal and backup act under exactly that root.
template <class Item, class Test>
bool CheckItems(CScanWorker& worker, ScanCategory category,
                std::vector<std::unique_ptr<Item>> CThreatRecord::*items, Test&& test) {
    for (const auto& record : worker.Threats()->records) {
        if (worker.ShouldStop()) return false;
        record->status = "Scanning";
        for (const auto& item : (*record).*items) {
            if (worker.ShouldStop()) return false;
            const std::string text = platform::Format("%s\\%s\\%s", item->main.c_str(), item->sub.c_str(),
                                                      item->value.c_str());
            if (!worker.Report(CScanEvent(EventProgress, category, record->name, text, item->main, item->sub,
                                          item->value))) {
                return false;
            }
            std::string root;
            if (test(*item, root)) {
                record->status = "Found";
                item->found = 1;
                if (!worker.Report(CScanEvent(EventFinding, category, record->name, text, root, item->sub,
                                              item->value))) {
                    return false;
                }
            } else {
                record->status = "Not Found";
                item->found = 0;
            }
            worker.Pause();
        }
    }
    return !worker.ShouldStop();
}

}  // namespace

bool RegistryKeyExists(std::string& main, std::string sub, std::string value, std::string* foundRoot) {
    const std::string path = sub + "\\" + value;
    const bool named = platform::FindRegistryRoot(main) != nullptr;
    const RegistryRoot* root = ResolveRoot(main, [&](HKEY candidate) { return KeyOpens(candidate, path); });
    if (root == nullptr) return false;
    if (!named) main = root->name;
    if (foundRoot) *foundRoot = root->name;
    return true;
}

bool RegistryValueExists(std::string main, std::string sub, std::string value, std::string* foundRoot) {
    const RegistryRoot* root = ResolveRoot(main, [&](HKEY candidate) { return ValueReads(candidate, sub, value); });
    if (root == nullptr) return false;
    if (foundRoot) *foundRoot = root->name;
    return true;
}

void RegistryScanRoutine(CScanWorker& worker) {
    if (worker.Threats() == nullptr) return;
    if (!CheckItems(worker, CatRegKey, &CThreatRecord::regKeys,
                    [](CRegKeyItem& item, std::string& root) {
                        return RegistryKeyExists(item.main, item.sub, item.value, &root);
                    })) {
        return;
    }
    if (!worker.Report(CScanEvent(EventPhaseDone, CatRegKey))) return;
    if (!CheckItems(worker, CatRegValue, &CThreatRecord::regValues,
                    [](const CRegValueItem& item, std::string& root) {
                        return RegistryValueExists(item.main, item.sub, item.value, &root);
                    })) {
        return;
    }
    worker.ReportLast(CScanEvent(EventPhaseDone, CatRegValue));
}
