#include "backup/BackupOrigin.h"

#include <windows.h>

#include "platform/Hmac.h"
#include "platform/ProtectedData.h"
#include "platform/RandomBytes.h"
#include "platform/UniqueHandle.h"

namespace {

constexpr char kSecretValue[] = "origin";
constexpr std::size_t kSecretBytes = 32;
constexpr DWORD kMaxStoredSecret = 4096;
// Mixed into the protection, so the blob unprotects for this use only.
constexpr char kProtectionPurpose[] = "Vorlund v3.2 backup origin secret";

constexpr char kTagHeader[] = "Vorlund v3.2 backup origin 1";
constexpr char kEntryPrefix[] = "Vorlund v3.2 backup entry 1\n";
constexpr char kTagPrefix[] = "Vorlund v3.2 backup origin 1\n";
constexpr std::size_t kHexLine = platform::kHmacSha256Bytes * 2 + 2;  // 64 digits, CR LF

bool ReadStoredSecret(const std::string& settingsKey, std::string& blob) {
    platform::UniqueRegKey key;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, settingsKey.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS) {
        return false;
    }
    std::string bytes(kMaxStoredSecret, '\0');
    DWORD size = kMaxStoredSecret;
    DWORD type = 0;
    if (::RegQueryValueExA(key.Get(), kSecretValue, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_BINARY) {
        return false;
    }
    bytes.resize(size);
    blob.swap(bytes);
    return true;
}

bool StoreSecret(const std::string& settingsKey, const std::string& blob) {
    platform::UniqueRegKey key;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, settingsKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                          nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    return ::RegSetValueExA(key.Get(), kSecretValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                            static_cast<DWORD>(blob.size())) == ERROR_SUCCESS;
}

void AppendNumber(std::string& message, uint64_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) message += static_cast<char>((number >> (8 * i)) & 0xFF);
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (char c : bytes) {
        text += kDigits[(static_cast<unsigned char>(c) >> 4) & 0xF];
        text += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return text;
}

// The 32 bytes of a line of 64 lower-case hex digits; false for anything else.
bool FromHex(const std::string& text, std::size_t at, std::string& bytes) {
    std::string result;
    for (std::size_t i = 0; i < platform::kHmacSha256Bytes; ++i) {
        int value = 0;
        for (int half = 0; half < 2; ++half) {
            const char c = text[at + 2 * i + static_cast<std::size_t>(half)];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        result += static_cast<char>(value);
    }
    bytes.swap(result);
    return true;
}

// The archive's code: what the tag's last line holds.
bool ArchiveMac(const std::string& secret, const std::string& manifest, const std::vector<CTaggedEntry>& entries,
                std::string& mac) {
    platform::CHmacSha256 hmac(secret);
    std::string head = kTagPrefix;
    AppendNumber(head, manifest.size(), 8);
    hmac.Add(head);
    hmac.Add(manifest);
    std::string count;
    AppendNumber(count, entries.size(), 8);
    hmac.Add(count);
    for (const CTaggedEntry& entry : entries) {
        if (entry.mac.size() != platform::kHmacSha256Bytes) return false;
        std::string fields;
        AppendNumber(fields, entry.name.size(), 4);
        fields += entry.name;
        AppendNumber(fields, entry.size, 8);
        AppendNumber(fields, entry.crc, 4);
        fields += entry.mac;
        hmac.Add(fields);
    }
    return hmac.Finish(mac);
}

}  // namespace

bool LoadBackupSecret(const std::string& settingsKey, std::string& secret) {
    std::string blob, plain;
    if (!ReadStoredSecret(settingsKey, blob) || !platform::UnprotectForAccount(blob, kProtectionPurpose, plain) ||
        plain.size() != kSecretBytes) {
        return false;
    }
    secret.swap(plain);
    return true;
}

bool EnsureBackupSecret(const std::string& settingsKey, std::string& secret) {
    if (LoadBackupSecret(settingsKey, secret)) return true;
    // None yet, or one this account can't use (made elsewhere): a new one.
    std::string fresh, blob;
    if (!platform::RandomBytes(kSecretBytes, fresh) || !platform::ProtectForAccount(fresh, kProtectionPurpose, blob) ||
        !StoreSecret(settingsKey, blob)) {
        return false;
    }
    // Only a secret that reads back is one later restores can use.
    return LoadBackupSecret(settingsKey, secret) && platform::SameMac(secret, fresh);
}

CEntryMac::CEntryMac(const std::string& secret) : hmac_(std::make_unique<platform::CHmacSha256>(secret)) {
    hmac_->Add(kEntryPrefix, sizeof(kEntryPrefix) - 1);
}

CEntryMac::~CEntryMac() = default;

bool CEntryMac::Add(const void* data, std::size_t size) { return hmac_->Add(data, size); }

bool CEntryMac::Finish(std::string& mac) { return hmac_->Finish(mac); }

bool EntryMac(const std::string& secret, const std::string& bytes, std::string& mac) {
    CEntryMac entry(secret);
    return entry.Add(bytes.data(), bytes.size()) && entry.Finish(mac);
}

uint64_t OriginTagSize(std::size_t count) {
    return (sizeof(kTagHeader) - 1 + 2) + (static_cast<uint64_t>(count) + 1) * kHexLine;
}

bool MakeOriginTag(const std::string& secret, const std::string& manifest, const std::vector<CTaggedEntry>& entries,
                   std::string& tag) {
    std::string mac;
    if (!ArchiveMac(secret, manifest, entries, mac)) return false;
    std::string text = std::string(kTagHeader) + "\r\n";
    for (const CTaggedEntry& entry : entries) text += Hex(entry.mac) + "\r\n";
    text += Hex(mac) + "\r\n";
    tag.swap(text);
    return true;
}

bool CheckOriginTag(const std::string& secret, const std::string& manifest, std::vector<CTaggedEntry>& entries,
                    const std::string& tag) {
    if (secret.size() != kSecretBytes || tag.size() != OriginTagSize(entries.size())) return false;
    const std::string header = std::string(kTagHeader) + "\r\n";
    if (tag.compare(0, header.size(), header) != 0) return false;
    std::vector<std::string> macs;
    macs.reserve(entries.size() + 1);
    for (std::size_t at = header.size(); at < tag.size(); at += kHexLine) {
        std::string mac;
        if (!FromHex(tag, at, mac) || tag[at + kHexLine - 2] != '\r' || tag[at + kHexLine - 1] != '\n') return false;
        macs.push_back(std::move(mac));
    }
    std::vector<CTaggedEntry> listed = entries;
    for (std::size_t i = 0; i < listed.size(); ++i) listed[i].mac = macs[i];
    std::string expected;
    if (!ArchiveMac(secret, manifest, listed, expected) || !platform::SameMac(expected, macs.back())) return false;
    entries.swap(listed);
    return true;
}
