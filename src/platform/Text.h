#pragma once
// ANSI text helpers. Texts are byte strings in the system's ANSI code page and
// may hold double-byte characters: a lead byte and the byte after it form one
// character. Every search here steps by whole characters, so a trail byte is
// never taken for a delimiter.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t npos = std::string_view::npos;

// 256 flags, one per byte value: 1 when the byte starts a double-byte
// character in the ANSI code page (IsDBCSLeadByte), read once per process.
const unsigned char* LeadByteTable();

// True when the ANSI code page has double-byte characters at all.
bool CodePageHasLeadBytes();

// True when `byte` starts a double-byte character in the ANSI code page.
inline bool IsLeadByte(char byte) {
    static const unsigned char* const table = LeadByteTable();
    return table[static_cast<unsigned char>(byte)] != 0;
}

// Offset of the character after the one at `pos`; a lead byte at the last
// position counts as a one-byte character. `pos` must be < text.size().
inline std::size_t NextCharPos(std::string_view text, std::size_t pos) {
    return IsLeadByte(text[pos]) && pos + 1 < text.size() ? pos + 2 : pos + 1;
}

// First offset >= `from` of a character equal to the single byte `wanted`,
// stepping by whole characters; npos when there is none.
std::size_t FindChar(std::string_view text, char wanted, std::size_t from = 0);

// Offset of the last character equal to the single byte `wanted`, stepping by
// whole characters from the start; npos when there is none.
std::size_t FindLastChar(std::string_view text, char wanted);

// First offset >= `from` at which `needle` occurs and a character starts, with
// an exact byte comparison; npos when absent. An empty needle is found at `from`.
std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from = 0);

// Replaces every occurrence of `what` (exact, case-sensitive, whole-character
// positions, scanning left to right without re-reading replaced text).
void ReplaceAll(std::string& text, std::string_view what, std::string_view with);

// The text lower-cased by the ANSI code page's rules (CharLowerBuffA).
std::string ToLower(std::string_view text);

// True when both texts are equal once lower-cased by ToLower.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The last component of a path: the text after its last backslash, or the
// whole text when it has none ("C:\a\b.exe" gives "b.exe"). Steps by whole
// characters, so a trail byte equal to a backslash never splits a name.
std::string BareName(std::string_view path);

// The path without its last component and the backslash before it ("C:\a"
// for "C:\a\b.exe"); "" when the path has no backslash.
std::string ParentPath(std::string_view path);

// printf-style formatting into a string of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

}  // namespace platform
