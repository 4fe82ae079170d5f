// The loader gives exactly what the former loader (FormerLoader.h) gave:
// the same result, the same parse outcome and error text, and the same
// records and items, byte for byte, on the sample database, on generated
// databases that mix every quirk of the grammar, on the benchmark's kind of
// database and on thousands of damaged documents. A failed parse keeps the
// previous list in both.

#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "FormerLoader.h"
#include "database/ThreatDatabase.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "support/Scratch.h"

namespace {

// One line per record and item, every field in brackets, as both lists hold it.
void Line(std::string& out, const char* tag, std::initializer_list<std::string_view> fields, std::string_view state) {
    out += tag;
    for (const std::string_view field : fields) out.append("[").append(field).append("]");
    out.append(" ").append(state).append("\n");
}

std::string Dump(const former::CThreatList& list) {
    std::string out;
    for (const auto& r : list.records) {
        Line(out, "SW", {r->name}, r->status);
        for (const auto& i : r->folders) Line(out, "  DIR", {i->name, i->path}, std::to_string(i->found));
        for (const auto& i : r->files) Line(out, "  FILE", {i->name, i->path}, std::to_string(i->found));
        for (const auto& i : r->cookies) Line(out, "  COOKIE", {i->name}, std::to_string(i->found));
        for (const auto& i : r->regKeys) Line(out, "  REGKEY", {i->main, i->sub, i->value}, std::to_string(i->found));
        for (const auto& i : r->regValues) {
            Line(out, "  REGVALUE", {i->main, i->sub, i->value}, std::to_string(i->found));
        }
    }
    return out;
}

std::string Dump(const CThreatList& list) {
    std::string out;
    for (const CThreatRecord& r : list.Records()) {
        Line(out, "SW", {r.name}, StatusText(r.status));
        for (const auto& i : r.folders) Line(out, "  DIR", {i.name, i.path}, std::to_string(i.found));
        for (const auto& i : r.files) Line(out, "  FILE", {i.name, i.path}, std::to_string(i.found));
        for (const auto& i : r.cookies) Line(out, "  COOKIE", {i.name}, std::to_string(i.found));
        for (const auto& i : r.regKeys) Line(out, "  REGKEY", {i.main, i.sub, i.value}, std::to_string(i.found));
        for (const auto& i : r.regValues) Line(out, "  REGVALUE", {i.main, i.sub, i.value}, std::to_string(i.found));
    }
    return out;
}

// A list holding one record named "previous", to see whether a load kept it.
void Prefill(former::CThreatList& list) {
    list.Clear();
    list.records.push_back(std::make_unique<former::CThreatRecord>());
    list.records[0]->name = "previous";
}

void Prefill(CThreatList& list) {
    CThreatListBuilder builder;
    builder.SizeFor({.records = 1});
    builder.AddRecord("previous");
    list = builder.Finish();
}

// Loads the scrambled `bytes` with both loaders, each into a prefilled list,
// and compares everything they give.
class Comparison {
public:
    Comparison() = default;

    // Returns false (after a failure naming `what`) when the loaders differ.
    bool Same(const std::string& bytes, const std::string& what) {
        const std::string path = folder_.WriteFile("d.db", bytes);
        former::CThreatList formerList;
        Prefill(formerList);
        former::LoadOutcome formerOutcome;
        const int formerCount = former::LoadThreatDatabase(path, formerList, &formerOutcome);

        CThreatList list;
        Prefill(list);
        LoadOutcome outcome;
        const int count = LoadThreatDatabase(path, list, &outcome);

        ++compared;
        if (formerOutcome.parsed) ++parsed;
        if (formerList.Count() > 1) ++withThreats;
        EXPECT_EQ(count, formerCount) << what;
        EXPECT_EQ(outcome.parsed, formerOutcome.parsed) << what;
        EXPECT_EQ(outcome.parseError, formerOutcome.parseError) << what;
        const std::string expected = Dump(formerList);
        const std::string got = Dump(list);
        EXPECT_EQ(got, expected) << what;
        return count == formerCount && outcome.parsed == formerOutcome.parsed &&
               outcome.parseError == formerOutcome.parseError && got == expected;
    }

    int compared = 0;
    int parsed = 0;
    int withThreats = 0;

private:
    testing_support::ScratchFolder folder_;
};

std::string Scrambled(std::string text) {
    ScrambleBytes(text);
    return text;
}

// ---- generated documents ---------------------------------------------------------------

// Random databases in the grammar's shape, with the quirks it allows: sections
// out of order and twice, other elements between entries, empty elements and
// content, comments, declarations and CDATA, attributes unquoted, single
// quoted, repeated or spaced out, entities whole and broken, every kind of
// line end, placeholders alone, next to each other and inside other words,
// bytes above 0x7F (double-byte characters where the code page has them),
// and a ">" or an end of document inside a value.
class DocumentMaker {
public:
    explicit DocumentMaker(uint32_t seed) : random_(seed) {}

    std::string Document() {
        lineEnd_ = Pick({"\n", "\r\n", "\r", " ", ""});
        std::string doc;
        if (Chance(3)) doc += "<?xml version=\"1.0\"?>" + std::string(lineEnd_);
        if (Chance(4)) doc += "<!-- a comment <SW NAME=\"not read\"/> -->" + std::string(lineEnd_);
        const char* root = Chance(12) ? Pick({"XX", "na", "NAX"}) : "NA";
        doc += std::string("<") + root + Space() + ">" + lineEnd_;
        const int threats = Below(6);
        for (int t = 0; t < threats; ++t) doc += Threat();
        if (Chance(6)) doc += Other();
        doc += std::string("</") + root + ">" + lineEnd_;
        if (Chance(5)) doc += Pick({"<SW NAME=\"after the root\"/>", "trailing text <", "<NA><SW/></NA>"});
        return doc;
    }

private:
    bool Chance(int oneIn) { return random_() % static_cast<uint32_t>(oneIn) == 0; }
    int Below(int bound) { return static_cast<int>(random_() % static_cast<uint32_t>(bound)); }
    const char* Pick(std::initializer_list<const char*> choices) {
        return choices.begin()[random_() % choices.size()];
    }
    const char* Space() { return Pick({"", "", " ", "\t", "\r\n", "\n  "}); }

    std::string Value() {
        std::string value;
        const int pieces = Below(5);
        for (int p = 0; p < pieces; ++p) {
            value += Pick({"plain", "a b", "x", "\\", "C:\\Some Folder", "&amp;", "&lt;", "&gt;", "&apos;",
                           "&quot;", "&#65;", "&bogus;", "&amp", "&", "&&lt;", "\n", "\r\n", "\r", "\n\n", "PFDir",
                           "WinDir", "SysDir", "Sys32Dir", "Sys32DirSysDir", "PFDirDir", "PFDi", "Dir", "WinDir\\",
                           "'", "=", "/", "\xE9t\xE9", "\x81\x40", "\x82\xA0", "\x93\xFA\x96\x7B", "\x82", "\x81\\",
                           "HKEY_LOCAL_MACHINE", "Software\\Microsoft\\Windows\\CurrentVersion\\Run"});
        }
        if (Chance(60)) value += ">";  // ends the start tag early
        return value;
    }

    std::string Attribute(const char* name) {
        std::string text = std::string(" ") + name + Space() + "=" + Space();
        if (Chance(25)) return text + "unquoted";
        if (Chance(25)) return text + "'single'";
        return text + "\"" + Value() + "\"";
    }

    std::string Attributes(std::initializer_list<const char*> names) {
        std::string text;
        for (const char* name : names) {
            if (Chance(8)) continue;
            if (Chance(10)) text += Attribute(Pick({"NAMEX", "name", "OTHER", "SUB"}));
            text += Attribute(name);
            if (Chance(12)) text += Attribute(name);  // the first one counts
        }
        if (Chance(20)) text += " NAME";  // a name without a value
        return text;
    }

    // An element that is empty or has content, maybe with other nodes inside.
    std::string Element(const char* name, const std::string& attributes, const std::string& inside) {
        if (inside.empty() && Chance(2)) return std::string("<") + name + attributes + Space() + "/>" + lineEnd_;
        std::string text = std::string("<") + name + attributes + ">" + inside;
        if (Chance(6)) text += "some content";
        if (Chance(8)) text += "<![CDATA[ <FILE NAME=\"cdata\"/> ]]>";
        if (Chance(8)) text += "<?pi <DIR/> ?>";
        return text + "</" + name + Space() + ">" + lineEnd_;
    }

    std::string Other() { return Element(Pick({"NOTE", "X", "DIRX", "COOKIE"}), Attributes({"NAME"}), ""); }

    std::string Entries(const char* entry, std::initializer_list<const char*> names) {
        std::string text;
        const int count = Below(4);
        for (int i = 0; i < count; ++i) {
            if (Chance(5)) text += Other();
            text += Element(entry, Attributes(names), "");
        }
        return text;
    }

    std::string Section(const char* name) {
        const std::string_view section(name);
        std::string inside;
        if (section == "DIRECTORIES") inside = Entries("DIR", {"NAME", "PATH"});
        if (section == "FILES") inside = Entries("FILE", {"NAME", "PATH"});
        if (section == "COOKIES") inside = Entries("COOKIE", {"NAME"});
        if (section == "KEYS") inside = Entries("REGKEY", {"MAIN", "SUB", "VALUE"});
        if (section == "VALUES") inside = Entries("REGVALUE", {"MAIN", "SUB", "VALUE"});
        if (section == "REGISTRY") {
            const int parts = Below(4);
            for (int i = 0; i < parts; ++i) inside += Section(Pick({"KEYS", "VALUES", "KEYS", "VALUES", "X"}));
        }
        if (Chance(10)) inside += "<!-- inside -->";
        return Element(name, Chance(10) ? Attributes({"NAME"}) : "", inside);
    }

    std::string Threat() {
        std::string inside;
        const int sections = Below(7);
        for (int i = 0; i < sections; ++i) {
            inside += Section(Pick({"DIRECTORIES", "FILES", "COOKIES", "REGISTRY", "DIRECTORIES", "FILES",
                                    "COOKIES", "REGISTRY", "X"}));
        }
        if (Chance(8)) return Other();
        return Element("SW", Attributes({"NAME"}), inside);
    }

    std::mt19937 random_;
    const char* lineEnd_ = "\n";
};

// The benchmark's kind of database: every kind of entry, placeholders, an
// entity in every name, LF and CR LF line ends.
std::string BenchKindOfDocument(int threats) {
    std::string doc = "<?xml version=\"1.0\"?>\r\n<NA>\r\n";
    for (int i = 0; i < threats; ++i) {
        doc += platform::Format(
            "  <SW NAME=\"Bench Threat %d &amp; Co\">\n"
            "    <DIRECTORIES><DIR NAME=\"bt%ddir\" PATH=\"PFDir\\bt%ddir\"/></DIRECTORIES>\n"
            "    <FILES>\n"
            "      <FILE NAME=\"bt%d.dll\" PATH=\"Sys32Dir\\bt%d.dll\"/>\n"
            "      <FILE NAME=\"bt%d.exe\" PATH=\"WinDir\\bt%d.exe\"></FILE>\n"
            "    </FILES>\n"
            "    <COOKIES><COOKIE NAME=\"bt%dtrack\"/></COOKIES>\n"
            "    <REGISTRY>\n"
            "      <KEYS><REGKEY MAIN=\"HKEY_LOCAL_MACHINE\" SUB=\"Software\" VALUE=\"BenchThreat%d\"/></KEYS>\n"
            "      <VALUES><REGVALUE MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\\Microsoft\\Windows\\CurrentVersion\\Run\" VALUE=\"bt%d\"/></VALUES>\n"
            "    </REGISTRY>\n"
            "  </SW>\n",
            i, i, i, i, i, i, i, i, i, i);
    }
    return doc + "</NA>\r\n";
}

// Damages a document the ways a broken download or disk does.
std::string Mutate(const std::string& source, std::mt19937& random) {
    std::string text = source;
    auto pick = [&](std::size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    switch (random() % 5) {
        case 0:
            text.resize(pick(text.size() + 1));
            break;
        case 1:
            for (int n = 1 + static_cast<int>(random() % 4); n > 0 && !text.empty(); --n) {
                text[pick(text.size())] = static_cast<char>(random() & 0xFF);
            }
            break;
        case 2: {
            const std::size_t from = pick(text.size());
            text.insert(pick(text.size() + 1), source.substr(from, pick(text.size() - from + 1)));
            break;
        }
        case 3: {
            const std::size_t from = pick(text.size());
            text.erase(from, pick(text.size() - from + 1));
            break;
        }
        default:  // a byte that unscrambles to 0 cuts the document
            if (!text.empty()) text[pick(text.size())] = '\0';
            break;
    }
    return text;
}

std::string SampleSource() {
    return testing_support::ReadFileBytes(platform::GetModuleFolder(false) + "\\data\\pests.xml");
}

}  // namespace

TEST(LoaderDifferential, SampleAndBenchmarkDatabasesLoadAsBefore) {
    const std::string sample = SampleSource();
    ASSERT_FALSE(sample.empty());
    Comparison comparison;
    EXPECT_TRUE(comparison.Same(Scrambled(sample), "sample database"));
    EXPECT_TRUE(comparison.Same(Scrambled(BenchKindOfDocument(3000)), "benchmark database"));
    // The same sample stored with LF line ends only and with CR LF ones.
    std::string lf = sample;
    platform::ReplaceAll(lf, "\r\n", "\n");
    EXPECT_TRUE(comparison.Same(Scrambled(lf), "sample with LF"));
    std::string crlf = lf;
    platform::ReplaceAll(crlf, "\n", "\r\n");
    EXPECT_TRUE(comparison.Same(Scrambled(crlf), "sample with CR LF"));
    EXPECT_EQ(comparison.withThreats, 4);
}

TEST(LoaderDifferential, GeneratedDatabasesLoadAsBefore) {
    Comparison comparison;
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        const std::string document = DocumentMaker(seed).Document();
        if (!comparison.Same(Scrambled(document), "seed " + std::to_string(seed) + ":\n" + document)) break;
    }
    // The corpus reaches both outcomes and real lists.
    EXPECT_GT(comparison.parsed, 500);
    EXPECT_GT(comparison.compared - comparison.parsed, 50);
    EXPECT_GT(comparison.withThreats, 500);
}

TEST(LoaderDifferential, DamagedDatabasesLoadAsBefore) {
    std::vector<std::string> sources = {SampleSource(), BenchKindOfDocument(20)};
    for (uint32_t seed = 7001; seed <= 7040; ++seed) sources.push_back(DocumentMaker(seed).Document());
    std::mt19937 random(20270101);
    Comparison comparison;
    for (int round = 0; round < 2500; ++round) {
        const std::string& source = sources[static_cast<std::size_t>(round) % sources.size()];
        const std::string document = Mutate(source, random);
        if (!comparison.Same(Scrambled(document), "round " + std::to_string(round))) break;
    }
    EXPECT_GT(comparison.parsed, 200);
    EXPECT_GT(comparison.compared - comparison.parsed, 200);
}

TEST(LoaderDifferential, PlaceholderFoldersOfEveryKindLoadAsBefore) {
    // Program-files folders that hold, end or start placeholder names.
    const char* const programFiles[] = {"X:\\Apps", "Q:\\WinDir\\x", "Dir", "PF", "C:\\Sys", "Sys32"};
    char saved[MAX_PATH] = "";
    const bool had = ::GetEnvironmentVariableA("ProgramFiles", saved, MAX_PATH) != 0;
    Comparison comparison;
    for (const char* value : programFiles) {
        ::SetEnvironmentVariableA("ProgramFiles", value);
        for (uint32_t seed = 9001; seed <= 9060; ++seed) {
            if (!comparison.Same(Scrambled(DocumentMaker(seed).Document()), std::string(value))) break;
        }
    }
    ::SetEnvironmentVariableA("ProgramFiles", nullptr);
    comparison.Same(Scrambled("<NA><SW><FILES><FILE PATH=\"PFDir\\x\"/></FILES></SW></NA>"), "no ProgramFiles");
    ::SetEnvironmentVariableA("ProgramFiles", had ? saved : nullptr);
}

TEST(LoaderDifferential, RunsInTheCodePageItWasStartedFor) {
    // Set where the differential tests are meant to run with double-byte characters.
    const char* expected = std::getenv("VORLUND_EXPECT_ACP");
    if (expected == nullptr) GTEST_SKIP() << "code page " << ::GetACP();
    EXPECT_EQ(::GetACP(), static_cast<UINT>(std::atoi(expected)));
    EXPECT_TRUE(platform::CodePageHasLeadBytes());
}
