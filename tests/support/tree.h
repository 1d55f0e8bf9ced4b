// Reading the control mode's state dump: the nodes of its tree that match, where they are,
// and where to tap one. Free of the test framework, so the benchmarks use it too.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mmtest {

using nlohmann::json;

// Every node of a dumped tree for which pred holds, in drawing order.
inline void findNodes(const json& node, const std::function<bool(const json&)>& pred,
                      std::vector<json>& out) {
    if (pred(node)) out.push_back(node);
    if (node.contains("children"))
        for (auto& c : node["children"]) findNodes(c, pred, out);
}
inline std::vector<json> findNodes(const json& tree, const std::function<bool(const json&)>& pred) {
    std::vector<json> out;
    findNodes(tree, pred, out);
    return out;
}
inline std::vector<json> nodesWithFile(const json& tree, const std::string& file) {
    return findNodes(tree, [&](const json& n) { return n.value("file", "") == file; });
}
inline std::vector<json> nodesWithText(const json& tree, const std::string& text) {
    return findNodes(tree, [&](const json& n) { return n.value("text", "") == text; });
}
// The centre of a node's stage bounds.
inline std::pair<double, double> centreOf(const json& node) {
    auto b = node["bounds"];
    return {(b[0].get<double>() + b[2].get<double>()) / 2, (b[1].get<double>() + b[3].get<double>()) / 2};
}

// Where a child taps the node for which pred holds: of the touchable, visible nodes that match,
// the one drawn last (on top), at the centre of its bounds. Nothing when no node matches.
inline std::optional<std::pair<double, double>> tapPoint(const json& tree,
                                                         const std::function<bool(const json&)>& pred) {
    auto found = findNodes(tree, [&](const json& n) {
        return n.value("touchable", false) && n.value("visible", false) && pred(n);
    });
    if (found.empty()) return std::nullopt;
    return centreOf(found.back());
}

}  // namespace mmtest
