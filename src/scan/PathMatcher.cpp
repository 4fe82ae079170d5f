#include "scan/PathMatcher.h"

#include <windows.h>

#include <algorithm>
#include <deque>

#include "platform/Text.h"

namespace {

// The code page's lower-casing of each byte, for code pages without
// double-byte characters: there every byte is a character of its own, so
// lowering byte by byte gives what CharLowerBuffA gives for the whole text.
const unsigned char* SingleByteLowerTable() {
    static const auto table = [] {
        struct Table { unsigned char bytes[256]; } t{};
        for (int b = 0; b < 256; ++b) {
            char c = static_cast<char>(b);
            if (b != 0) ::CharLowerBuffA(&c, 1);
            t.bytes[b] = static_cast<unsigned char>(c);
        }
        return t;
    }();
    return table.bytes;
}

}  // namespace

bool IsBlankName(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

bool PathMatches(std::string_view path, std::string_view candidate) {
    // Lower-casing keeps the length, so texts of different lengths never
    // compare equal; the length test spares most of the case folding.
    if (path.size() == candidate.size() && platform::EqualsNoCase(path, candidate)) return true;
    // A byte search rejects most texts quickly; a match must then also start
    // on a whole character, which FindText checks.
    if (path.find(candidate) == std::string_view::npos) return false;
    return platform::FindText(path, candidate) != platform::npos;
}

void CPathMatcher::Add(std::string_view pattern) { pending_.emplace_back(std::string(pattern), count_++); }

void CPathMatcher::AddNever() { ++count_; }

std::string CPathMatcher::Lowered(std::string_view text) const {
    if (platform::CodePageHasLeadBytes()) return platform::ToLower(text);
    static const unsigned char* const table = SingleByteLowerTable();
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return lowered;
}

void CPathMatcher::Build() {
    nodes_.assign(1, Node{});
    edges_.clear();
    equal_.clear();
    equalLengths_.assign(1, false);

    // The trie, with unsorted children while it grows.
    std::vector<std::vector<Edge>> children(1);
    const auto findChild = [&](int node, unsigned char value) {
        for (const Edge& edge : children[static_cast<std::size_t>(node)]) {
            if (edge.value == value) return edge.node;
        }
        return -1;
    };
    for (const auto& [pattern, number] : pending_) {
        int node = 0;
        for (char c : pattern) {
            const auto value = static_cast<unsigned char>(c);
            int next = findChild(node, value);
            if (next < 0) {
                next = static_cast<int>(nodes_.size());
                nodes_.push_back(Node{});
                nodes_.back().depth = nodes_[static_cast<std::size_t>(node)].depth + 1;
                children.emplace_back();
                children[static_cast<std::size_t>(node)].push_back({value, next});
            }
            node = next;
        }
        Node& end = nodes_[static_cast<std::size_t>(node)];
        end.best = std::min(end.best, number);

        std::string lowered = Lowered(pattern);
        if (equalLengths_.size() <= lowered.size()) equalLengths_.resize(lowered.size() + 1, false);
        equalLengths_[lowered.size()] = true;
        auto [it, inserted] = equal_.emplace(std::move(lowered), number);
        if (!inserted) it->second = std::min(it->second, number);
    }
    pending_.clear();
    pending_.shrink_to_fit();

    // Flatten the children, sorted by byte, so a lookup is a short search.
    for (std::size_t node = 0; node < children.size(); ++node) {
        auto& list = children[node];
        std::sort(list.begin(), list.end(), [](const Edge& a, const Edge& b) { return a.value < b.value; });
        nodes_[node].firstEdge = static_cast<uint32_t>(edges_.size());
        nodes_[node].edgeCount = static_cast<uint32_t>(list.size());
        edges_.insert(edges_.end(), list.begin(), list.end());
    }
    for (int b = 0; b < 256; ++b) rootNext_[b] = 0;
    for (const Edge& edge : children[0]) rootNext_[edge.value] = edge.node;

    // Fail links breadth first: a node's fail target is shallower, so it is done first.
    Node& root = nodes_[0];
    root.output = root.best != INT32_MAX ? 0 : -1;
    root.chainBest = root.best;
    std::deque<int> queue;
    for (const Edge& edge : children[0]) queue.push_back(edge.node);
    for (const Edge& edge : children[0]) nodes_[static_cast<std::size_t>(edge.node)].fail = 0;
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        Node& current = nodes_[static_cast<std::size_t>(node)];
        const Node& failNode = nodes_[static_cast<std::size_t>(current.fail)];
        current.output = current.best != INT32_MAX ? node : failNode.output;
        current.chainBest = std::min(current.best, failNode.chainBest);
        for (const Edge& edge : children[static_cast<std::size_t>(node)]) {
            int fail = current.fail;
            int target = -1;
            for (;;) {
                target = fail == 0 ? rootNext_[edge.value] : findChild(fail, edge.value);
                if (target > 0 || fail == 0) break;
                fail = nodes_[static_cast<std::size_t>(fail)].fail;
            }
            nodes_[static_cast<std::size_t>(edge.node)].fail = target > 0 && target != edge.node ? target : 0;
            queue.push_back(edge.node);
        }
    }
}

int CPathMatcher::Child(int node, unsigned char value) const {
    if (node == 0) return rootNext_[value];
    const Node& current = nodes_[static_cast<std::size_t>(node)];
    const Edge* first = edges_.data() + current.firstEdge;
    const Edge* last = first + current.edgeCount;
    if (current.edgeCount <= 8) {
        for (const Edge* edge = first; edge != last; ++edge) {
            if (edge->value == value) return edge->node;
        }
        return -1;
    }
    const Edge* hit = std::lower_bound(first, last, value, [](const Edge& e, unsigned char b) { return e.value < b; });
    return hit != last && hit->value == value ? hit->node : -1;
}

int CPathMatcher::SubstringMatch(std::string_view path, int best) const {
    if (nodes_.empty()) return best;
    best = std::min(best, nodes_[0].best);  // an empty pattern is found in every path
    const bool wholeCharacters = platform::CodePageHasLeadBytes();
    // Where characters start, stepping from the first byte as the plain search does.
    std::vector<bool> starts;
    if (wholeCharacters) {
        starts.assign(path.size() + 1, false);
        for (std::size_t pos = 0; pos < path.size(); pos = platform::NextCharPos(path, pos)) starts[pos] = true;
    }
    int node = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto value = static_cast<unsigned char>(path[i]);
        for (;;) {
            const int next = Child(node, value);
            if (next > 0) {
                node = next;
                break;
            }
            if (node == 0) break;
            node = nodes_[static_cast<std::size_t>(node)].fail;
        }
        const Node& current = nodes_[static_cast<std::size_t>(node)];
        if (current.chainBest >= best) continue;
        if (!wholeCharacters) {
            best = current.chainBest;
            continue;
        }
        // Every pattern that ends here, longest first, down the chain of output links.
        for (int hit = current.output; hit > 0;) {
            const Node& end = nodes_[static_cast<std::size_t>(hit)];
            if (end.chainBest >= best) break;
            if (end.best < best && starts[i + 1 - static_cast<std::size_t>(end.depth)]) best = end.best;
            hit = nodes_[static_cast<std::size_t>(end.fail)].output;
        }
    }
    return best;
}

int CPathMatcher::EqualMatch(std::string_view path) const {
    if (path.size() >= equalLengths_.size() || !equalLengths_[path.size()]) return INT32_MAX;
    const auto it = equal_.find(Lowered(path));
    return it == equal_.end() ? INT32_MAX : it->second;
}

int CPathMatcher::FirstMatch(std::string_view path) const {
    const int best = SubstringMatch(path, EqualMatch(path));
    return best == INT32_MAX ? kNone : best;
}
