#include "platform/Text.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

const unsigned char* LeadByteTable() {
    static const auto table = [] {
        struct Table { unsigned char flags[256]; } t{};
        for (int b = 0; b < 256; ++b) t.flags[b] = ::IsDBCSLeadByte(static_cast<BYTE>(b)) ? 1 : 0;
        return t;
    }();
    return table.flags;
}

bool CodePageHasLeadBytes() {
    static const bool any = [] {
        const unsigned char* table = LeadByteTable();
        for (int b = 0; b < 256; ++b) {
            if (table[b]) return true;
        }
        return false;
    }();
    return any;
}

std::size_t FindChar(std::string_view text, char wanted, std::size_t from) {
    if (!CodePageHasLeadBytes()) {
        // Every byte is a character of its own: a plain byte search is exact.
        if (from >= text.size()) return npos;
        const void* hit = std::memchr(text.data() + from, static_cast<unsigned char>(wanted), text.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : npos;
    }
    for (std::size_t pos = from; pos < text.size(); pos = NextCharPos(text, pos)) {
        if (text[pos] == wanted) return pos;
    }
    return npos;
}

std::size_t FindLastChar(std::string_view text, char wanted) {
    std::size_t last = npos;
    for (std::size_t pos = 0; pos < text.size(); pos = NextCharPos(text, pos)) {
        if (text[pos] == wanted) last = pos;
    }
    return last;
}

std::string BareName(std::string_view path) {
    const std::size_t slash = FindLastChar(path, '\\');
    return std::string(slash == npos ? path : path.substr(slash + 1));
}

std::string ParentPath(std::string_view path) {
    const std::size_t slash = FindLastChar(path, '\\');
    return slash == npos ? std::string() : std::string(path.substr(0, slash));
}

std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from) {
    if (needle.empty()) return from <= text.size() ? from : npos;
    if (!CodePageHasLeadBytes()) return text.find(needle, from);
    for (std::size_t pos = from; pos + needle.size() <= text.size(); pos = NextCharPos(text, pos)) {
        if (text.compare(pos, needle.size(), needle) == 0) return pos;
    }
    return npos;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    std::size_t pos = 0;
    while ((pos = FindText(text, what, pos)) != npos) {
        text.replace(pos, what.size(), with);
        pos += with.size();
    }
}

std::string ToLower(std::string_view text) {
    std::string lowered(text);
    if (!lowered.empty()) ::CharLowerBuffA(lowered.data(), static_cast<DWORD>(lowered.size()));
    return lowered;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return ToLower(a) == ToLower(b);
}

std::string FormatV(const char* format, va_list args) {
    va_list probe;
    va_copy(probe, args);
    const int length = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

}  // namespace platform
