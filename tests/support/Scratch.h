#pragma once
// Scratch areas for tests that work on the real file system and registry.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A fresh, empty folder under the temporary folder; removed with everything
// in it when the object goes out of scope.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Path of `relative` inside the folder.
    std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }
    // Writes `bytes` to `relative` (creating parent folders); returns its full path.
    std::string WriteFile(const std::string& relative, const std::string& bytes) const;

private:
    std::string path_;
};

// Reads a whole file; "" when it can't be read.
std::string ReadFileBytes(const std::string& path);

// Every file directly in `folder` (names and bytes), in enumeration order.
std::vector<std::pair<std::string, std::string>> FilesIn(const std::string& folder);

// The bytes of every file directly in `folder`, one after another: the
// action logs of a log folder, oldest first (by the second each log's name
// gives), so the records of a run come in the order they were written.
std::string AllLogBytes(const std::string& folder);

// Creates every missing folder of `path`.
void MakeFolders(const std::string& path);

// Deletes `path` and everything below it.
void RemoveTree(const std::string& path);

// A registry key path under `root` (HKEY_CURRENT_USER unless given) that is
// deleted, with its subkeys, when the object goes out of scope (and before
// it is used).
class ScratchRegistryKey {
public:
    explicit ScratchRegistryKey(std::string path, HKEY root = HKEY_CURRENT_USER);
    ~ScratchRegistryKey();
    ScratchRegistryKey(const ScratchRegistryKey&) = delete;
    ScratchRegistryKey& operator=(const ScratchRegistryKey&) = delete;

    const std::string& Path() const { return path_; }
    // Writes a REG_SZ value (creating the key); a null text deletes the value.
    void Write(const std::string& name, const char* text) const;
    // Reads a value's text; false when it is absent.
    bool Read(const std::string& name, std::string& text) const;
    // True while the key exists.
    bool Exists() const;

private:
    std::string path_;
    HKEY root_;
};

// True when key `path` of `root` exists.
bool KeyPresent(HKEY root, const std::string& path);

// True when value `name` of key `path` of `root` exists.
bool ValuePresent(HKEY root, const std::string& path, const std::string& name);

// Deletes a key of HKEY_CURRENT_USER and all of its subkeys.
void DeleteRegistryTree(HKEY root, const std::string& path);

}  // namespace testing_support
