// Damaged databases: truncations, byte flips and splices of real documents
// must never crash or hang the loader, and a document that fails to parse
// must leave the previously loaded list in place.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "database/ThreatDatabase.h"
#include "database/XmlReader.h"
#include "platform/Registry.h"
#include "support/Scratch.h"

namespace {

std::string Mutate(const std::string& source, std::mt19937& random) {
    std::string text = source;
    auto pick = [&](std::size_t bound) { return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    switch (random() % 4) {
        case 0:  // truncation
            text.resize(pick(text.size() + 1));
            break;
        case 1:  // byte flips
            for (int n = 1 + static_cast<int>(random() % 4); n > 0 && !text.empty(); --n) {
                text[pick(text.size())] = static_cast<char>(random() & 0xFF);
            }
            break;
        case 2: {  // splice a piece of the document somewhere else
            const std::size_t from = pick(text.size());
            const std::size_t length = pick(text.size() - from + 1);
            text.insert(pick(text.size() + 1), source.substr(from, length));
            break;
        }
        default: {  // cut a piece out
            const std::size_t from = pick(text.size());
            text.erase(from, pick(text.size() - from + 1));
            break;
        }
    }
    return text;
}

}  // namespace

TEST(LoaderRobustness, MutatedSampleDatabasesNeverLoseTheLoadedList) {
    std::string sample = testing_support::ReadFileBytes(platform::GetModuleFolder(false) + "\\data\\pests.xml");
    ASSERT_FALSE(sample.empty());
    testing_support::ScratchFolder folder;
    std::mt19937 random(20261212);

    CThreatList list;
    int parsed = 0, failed = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = Mutate(sample, random);
        ScrambleBytes(bytes);
        const std::string path = folder.WriteFile("m.db", bytes);

        // Start each round from a known list to see what the load did with it.
        {
            CThreatListBuilder builder;
            builder.SizeFor({.records = 1});
            builder.AddRecord("previous");
            list = builder.Finish();
        }
        const CThreatRecord* const before = &list.Records()[0];
        LoadOutcome outcome;
        const int count = LoadThreatDatabase(path, list, &outcome);
        ASSERT_GE(count, 0) << "round " << round;
        if (outcome.parsed) {
            ++parsed;
        } else {
            ++failed;
            ASSERT_EQ(count, 0) << "round " << round;
            ASSERT_EQ(list.Count(), 1u) << "round " << round;
            ASSERT_EQ(&list.Records()[0], before) << "round " << round;
        }
    }
    EXPECT_GT(parsed, 0);
    EXPECT_GT(failed, 0);
}

TEST(LoaderRobustness, MutatedSmallDocumentsParseOrFailCleanly) {
    const char* const seeds[] = {
        "<?xml version=\"1.0\"?><!-- c --><NA><SW NAME=\"a &amp; b\"><FILES><FILE NAME=\"x\" PATH=\"WinDir\\x\"/>"
        "</FILES></SW></NA>",
        "<NA><![CDATA[ <x> ]]><SW NAME=\"q\"/><SW><COOKIES><COOKIE NAME='z'/></COOKIES></SW></NA>",
        "<a><b><c><d/></c></b><!DOCTYPE x><?p ?></a>",
    };
    std::mt19937 random(42);
    for (const char* seed : seeds) {
        for (int round = 0; round < 4000; ++round) {
            const std::string text = Mutate(seed, random);
            CXmlReader reader;
            if (reader.SetDocument(text)) {
                // Walk the whole tree and read attributes everywhere.
                int steps = 0;
                while (steps++ < 1000) {
                    reader.GetChildAttribute("NAME");
                    if (reader.EnterElement()) continue;
                    while (!reader.FindChildElement(nullptr) && reader.LeaveElement()) {}
                    if (reader.depth() == 0 && reader.currentChild() == 0) break;
                    if (!reader.FindChildElement(nullptr) && reader.depth() == 0) break;
                }
            } else {
                ASSERT_FALSE(reader.FindElement(nullptr)) << text;
            }
        }
    }
}
