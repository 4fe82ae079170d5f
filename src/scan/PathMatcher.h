#pragma once
// One-pass matching of full paths against many patterns, by the rule of the
// walks: a path matches a pattern when it equals the pattern without regard to
// case (the ANSI code page's lower-casing), or when it contains the pattern as
// a case-sensitive substring that starts on a whole character.
//
// The patterns are numbered in the order they are added; FirstMatch answers
// the lowest number among all patterns the path matches, which is what a
// comparison of the path with every pattern in order, stopping at the first
// match, answers. It costs one pass over the path (a multi-pattern automaton
// for the substrings, one hash look-up for the equality) whatever the number
// of patterns.
//
// Build once, then FirstMatch may be called from any thread; nothing changes
// after Build.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The rule above for one pattern: true when `path` matches `candidate`. The
// matcher below answers the same for many patterns at once.
bool PathMatches(std::string_view path, std::string_view candidate);

// True when `name` is empty or holds nothing but blanks (spaces, tabs, line
// breaks). An item with such a name matches nothing: it would otherwise match
// every path of the disk. The one test of a blank item name in the scan.
bool IsBlankName(std::string_view name);

class CPathMatcher {
public:
    static constexpr int kNone = -1;

    // Adds the next pattern; its number is the count of patterns added before it.
    void Add(std::string_view pattern);
    // Adds a number that matches nothing (an item with a blank name).
    void AddNever();
    // Makes the matcher ready; call after the last Add, before FirstMatch.
    void Build();

    // The lowest number of a pattern that `path` matches, or kNone.
    int FirstMatch(std::string_view path) const;

    int Count() const { return count_; }

private:
    struct Node {
        int fail = 0;         // longest proper suffix that is also a trie node
        int output = -1;      // next node on the fail chain (or this) where a pattern ends; -1 none
        int best = INT32_MAX;       // lowest pattern number ending exactly here
        int chainBest = INT32_MAX;  // lowest pattern number ending here or anywhere on the fail chain
        int depth = 0;
        uint32_t firstEdge = 0;  // children: edges_[firstEdge, firstEdge + edgeCount), sorted by byte
        uint32_t edgeCount = 0;
    };
    struct Edge {
        unsigned char value;
        int node;
    };

    int Child(int node, unsigned char value) const;
    int SubstringMatch(std::string_view path, int bestSoFar) const;
    int EqualMatch(std::string_view path) const;
    std::string Lowered(std::string_view text) const;

    int count_ = 0;
    // Patterns kept until Build, with their numbers.
    std::vector<std::pair<std::string, int>> pending_;

    std::vector<Node> nodes_;
    std::vector<Edge> edges_;
    int rootNext_[256] = {};  // the root's transitions, dense: the hot path of every byte

    // Lowered pattern -> lowest number; lengths that some pattern has.
    std::unordered_map<std::string, int> equal_;
    std::vector<bool> equalLengths_;
};
