#include "backup/RegExportReader.h"

#include <utility>

namespace {

constexpr char16_t kHeader[] = u"Windows Registry Editor Version 5.00";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::u16string_view TrimEnd(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

class CExportParser {
public:
    explicit CExportParser(std::string_view bytes) : bytes_(bytes) {}

    bool Parse(RegExport& out, std::string& problem) {
        if (!Decode()) return Fail(problem, "It is not UTF-16 text with a byte-order mark.");
        RegExport result;
        std::u16string_view line;
        if (!NextLine(line) || line != kHeader) {
            return Fail(problem, "It does not begin with the registry editor's header.");
        }
        while (NextLine(line)) {
            line = TrimEnd(line);
            if (line.empty() || line.front() == u';') continue;
            if (line.front() == u'[') {
                if (line.back() != u']' || line.size() < 3) {
                    return FailAtLine(problem, "a key's line is not closed by ]");
                }
                RegExportSection section;
                std::u16string_view key = line.substr(1, line.size() - 2);
                if (key.front() == u'-') {
                    section.deleted = true;
                    key.remove_prefix(1);
                }
                if (key.empty()) return FailAtLine(problem, "a key has no name");
                section.key.assign(key);
                result.sections.push_back(std::move(section));
                continue;
            }
            if (line.front() != u'@' && line.front() != u'"') {
                return FailAtLine(problem, "the line is not part of an export");
            }
            if (result.sections.empty()) return FailAtLine(problem, "a value comes before any key");
            RegExportValue value;
            std::string why;
            if (!ParseValue(line, value, why)) return FailAtLine(problem, why.c_str());
            result.sections.back().values.push_back(std::move(value));
        }
        if (result.sections.empty()) return Fail(problem, "It names no key.");
        out = std::move(result);
        return true;
    }

private:
    bool Fail(std::string& problem, const char* why) {
        problem = why;
        return false;
    }

    bool FailAtLine(std::string& problem, const char* why) {
        problem = "Line " + std::to_string(lineNumber_) + ": " + why + ".";
        return false;
    }

    bool Decode() {
        if (bytes_.size() < 2 || bytes_.size() % 2 != 0 || static_cast<unsigned char>(bytes_[0]) != 0xFF ||
            static_cast<unsigned char>(bytes_[1]) != 0xFE) {
            return false;
        }
        text_.resize((bytes_.size() - 2) / 2);
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const auto low = static_cast<unsigned char>(bytes_[2 + 2 * i]);
            const auto high = static_cast<unsigned char>(bytes_[3 + 2 * i]);
            text_[i] = static_cast<char16_t>(low | (high << 8));
        }
        return true;
    }

    // The next line without its line end (LF or CR LF); false at the end.
    bool NextLine(std::u16string_view& line) {
        const std::u16string_view text(text_);
        if (position_ >= text.size()) return false;
        std::size_t end = text.find(u'\n', position_);
        if (end == std::u16string_view::npos) end = text.size();
        line = text.substr(position_, end - position_);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        position_ = end + 1;
        ++lineNumber_;
        return true;
    }

    // Reads a quoted text starting at `line[at]` (the opening quote) into
    // `text`; `at` ends after the closing quote.
    static bool ParseQuoted(std::u16string_view line, std::size_t& at, std::u16string& text, std::string& why) {
        ++at;  // the opening quote
        while (at < line.size() && line[at] != u'"') {
            char16_t c = line[at];
            if (c == u'\\') {
                if (at + 1 >= line.size()) break;
                const char16_t escaped = line[at + 1];
                if (escaped == u'\\' || escaped == u'"') {
                    c = escaped;
                } else if (escaped == u'n') {
                    c = u'\n';
                } else if (escaped == u'r') {
                    c = u'\r';
                } else {
                    why = "a text holds an unknown escape";
                    return false;
                }
                ++at;
            }
            text += c;
            ++at;
        }
        if (at >= line.size()) {
            why = "a text has no closing quote";
            return false;
        }
        ++at;  // the closing quote
        return true;
    }

    // Joins the continuation lines of hex data (each line but the last ends
    // with a backslash; the next ones start with blanks) into `data`.
    bool JoinHexLines(std::u16string_view first, std::u16string& data) {
        std::u16string_view part = first;
        for (;;) {
            part = TrimEnd(part);
            const bool continued = !part.empty() && part.back() == u'\\';
            if (continued) part.remove_suffix(1);
            data.append(part);
            if (!continued) return true;
            std::u16string_view next;
            if (!NextLine(next)) return false;
            while (!next.empty() && IsBlank(next.front())) next.remove_prefix(1);
            part = next;
        }
    }

    static bool ParseHexBytes(std::u16string_view list, std::string& bytes) {
        if (TrimEnd(list).empty()) return true;
        std::size_t at = 0;
        for (;;) {
            while (at < list.size() && IsBlank(list[at])) ++at;
            if (at + 2 > list.size()) return false;
            const int high = HexDigit(list[at]);
            const int low = HexDigit(list[at + 1]);
            if (high < 0 || low < 0) return false;
            bytes += static_cast<char>(high * 16 + low);
            at += 2;
            while (at < list.size() && IsBlank(list[at])) ++at;
            if (at == list.size()) return true;
            if (list[at] != u',') return false;
            ++at;
        }
    }

    bool ParseValue(std::u16string_view line, RegExportValue& value, std::string& why) {
        std::size_t at = 0;
        if (line.front() == u'@') {
            at = 1;
        } else if (!ParseQuoted(line, at, value.name, why)) {
            return false;
        }
        if (at >= line.size() || line[at] != u'=') {
            why = "a value's name is not followed by =";
            return false;
        }
        const std::u16string_view data = line.substr(at + 1);
        if (data == u"-") {
            value.deleted = true;
            return true;
        }
        if (!data.empty() && data.front() == u'"') {
            std::size_t end = 0;
            std::u16string text;
            if (!ParseQuoted(data, end, text, why)) return false;
            if (end != data.size()) {
                why = "something follows a text value";
                return false;
            }
            value.type = 1;  // REG_SZ
            for (char16_t c : text) {
                value.data += static_cast<char>(c & 0xFF);
                value.data += static_cast<char>(c >> 8);
            }
            value.data.append(2, '\0');
            return true;
        }
        if (StartsWith(data, u"dword:")) {
            const std::u16string_view digits = data.substr(6);
            uint32_t number = 0;
            if (digits.size() != 8) {
                why = "a dword does not have 8 hex digits";
                return false;
            }
            for (char16_t c : digits) {
                const int digit = HexDigit(c);
                if (digit < 0) {
                    why = "a dword is not hex";
                    return false;
                }
                number = number * 16 + static_cast<uint32_t>(digit);
            }
            value.type = 4;  // REG_DWORD
            for (int i = 0; i < 4; ++i) value.data += static_cast<char>((number >> (8 * i)) & 0xFF);
            return true;
        }
        std::size_t listStart = 0;
        if (StartsWith(data, u"hex:")) {
            value.type = 3;  // REG_BINARY
            listStart = 4;
        } else if (StartsWith(data, u"hex(")) {
            const std::size_t close = data.find(u"):");
            if (close == std::u16string_view::npos || close <= 4 || close > 12) {
                why = "a value's type is not hex(N)";
                return false;
            }
            uint32_t type = 0;
            for (std::size_t i = 4; i < close; ++i) {
                const int digit = HexDigit(data[i]);
                if (digit < 0) {
                    why = "a value's type number is not hex";
                    return false;
                }
                type = type * 16 + static_cast<uint32_t>(digit);
            }
            value.type = type;
            listStart = close + 2;
        } else {
            why = "a value's data has no known form";
            return false;
        }
        std::u16string list;
        if (!JoinHexLines(data.substr(listStart), list)) {
            why = "hex data continues past the end";
            return false;
        }
        if (!ParseHexBytes(list, value.data)) {
            why = "hex data is not a list of bytes";
            return false;
        }
        return true;
    }

    std::string_view bytes_;
    std::u16string text_;
    std::size_t position_ = 0;
    std::size_t lineNumber_ = 0;
};

}  // namespace

bool ReadRegExport(std::string_view bytes, RegExport& out, std::string& problem) {
    return CExportParser(bytes).Parse(out, problem);
}
