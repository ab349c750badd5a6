// includecycles: the include cycles among the components of one folder of the tree.
//
//   includecycles <tree> <folder> [--allow <component>,<component>... | --none]
//
// A component is a header with the sources that implement it: X.h with X.cpp, and with each source of
// its folder named after it (XTick.cpp, XOrders.cpp): of the headers whose names start the source's, the
// longest one that the source includes (XIdentity.cpp, which implements X.h, is not a source of XId.h),
// or the longest of them all when it includes none. A component depends on another when one of its files
// includes the other's header (by its path from the tree's top, or from the including file's folder). The
// tool prints every strongly connected component of more than one member (a set of components each of
// which depends, through the others, on all the others), with the includes that tie it together.
//
// With --allow it is a check: it fails when a component outside the list is in a cycle, so that a
// header that joins the cycle is caught where it is included (the list is the core that cannot be
// separated, each member depending on the others' code). With --none it fails on any cycle: the check of
// a folder whose components build on each other in one direction only.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct include_t {
    std::string file;   // the including file, from the tree's top
    std::string target; // the included component
};

struct graph_t {
    std::map<std::string, std::vector<include_t>> edges; // by component, its includes of other components
};

std::string without_extension(const std::string& path) { return path.substr(0, path.rfind('.')); }

// The component a file belongs to (see the comment at the top), given the headers it includes.
std::string component_of(const std::string& file, const std::set<std::string>& headers,
                         const std::set<std::string>& included)
{
    const std::string stem = without_extension(file);
    if (headers.count(stem) != 0 || file.size() < 4 || file.compare(file.size() - 4, 4, ".cpp") != 0)
        return stem;
    const std::string folder = stem.substr(0, stem.rfind('/') + 1);
    auto longest_start = [&](const std::set<std::string>& among) {
        std::string best;
        for (const std::string& h : among)
            if (h.compare(0, folder.size(), folder) == 0 && h.find('/', folder.size()) == std::string::npos &&
                stem.compare(0, h.size(), h) == 0 && h.size() > best.size())
                best = h;
        return best;
    };
    std::string best = longest_start(included);
    if (best.empty())
        best = longest_start(headers);
    return best.empty() ? stem : best;
}

graph_t read_graph(const fs::path& tree, const std::string& folder)
{
    std::vector<std::string> files;
    std::set<std::string> headers;
    for (const auto& entry : fs::recursive_directory_iterator(tree / folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        const std::string file = fs::relative(entry.path(), tree).generic_string();
        files.push_back(file);
        if (ext == ".h")
            headers.insert(without_extension(file));
    }
    std::sort(files.begin(), files.end());
    const std::regex include_line(R"(^\s*#\s*include\s*["<]([^">]+)[">])");
    graph_t g;
    for (const std::string& h : headers)
        g.edges[h];
    for (const std::string& file : files) {
        // The headers of the folder the file includes, in the order it includes them.
        const fs::path here = fs::path(file).parent_path();
        std::vector<std::string> targets;
        std::ifstream in(tree / file);
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, include_line))
                continue;
            std::string named = m[1].str();
            if (fs::exists(tree / here / named))
                named = (here / named).lexically_normal().generic_string();
            const std::string target = without_extension(named);
            if (named.size() > 2 && named.compare(named.size() - 2, 2, ".h") == 0 && headers.count(target) != 0)
                targets.push_back(target);
        }
        const std::string from = component_of(file, headers, std::set<std::string>(targets.begin(), targets.end()));
        g.edges[from];
        for (const std::string& target : targets)
            if (target != from)
                g.edges[from].push_back({file, target});
    }
    return g;
}

// Tarjan's strongly connected components, those of more than one member.
std::vector<std::vector<std::string>> cycles_of(const graph_t& g)
{
    std::map<std::string, int> index;
    std::map<std::string, int> low;
    std::vector<std::string> stack;
    std::set<std::string> on_stack;
    std::vector<std::vector<std::string>> out;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        on_stack.insert(v);
        for (const include_t& e : g.edges.at(v)) {
            if (index.count(e.target) == 0) {
                visit(e.target);
                low[v] = std::min(low[v], low[e.target]);
            } else if (on_stack.count(e.target) != 0) {
                low[v] = std::min(low[v], index[e.target]);
            }
        }
        if (low[v] != index[v])
            return;
        std::vector<std::string> members;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            on_stack.erase(w);
            members.push_back(w);
        } while (w != v);
        if (members.size() > 1) {
            std::sort(members.begin(), members.end());
            out.push_back(members);
        }
    };
    for (const auto& [v, edges] : g.edges)
        if (index.count(v) == 0)
            visit(v);
    return out;
}

std::set<std::string> split_list(const char* text)
{
    std::set<std::string> out;
    std::string item;
    for (const char* c = text;; ++c) {
        if (*c == ',' || *c == '\0') {
            if (!item.empty())
                out.insert(item);
            item.clear();
            if (*c == '\0')
                break;
        } else {
            item += *c;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const bool allowing = argc == 5 && std::strcmp(argv[3], "--allow") == 0;
    const bool none = argc == 4 && std::strcmp(argv[3], "--none") == 0;
    if (argc != 3 && !allowing && !none) {
        std::fprintf(stderr, "usage: includecycles <tree> <folder> [--allow <component>,<component>... | --none]\n");
        return 2;
    }
    const fs::path tree = argv[1];
    const std::string folder = argv[2];
    if (!fs::is_directory(tree / folder)) {
        std::fprintf(stderr, "includecycles: no folder %s in %s\n", folder.c_str(), tree.string().c_str());
        return 2;
    }
    const bool checking = allowing || none;
    const std::set<std::string> allowed = allowing ? split_list(argv[4]) : std::set<std::string>();
    const graph_t g = read_graph(tree, folder);
    const std::vector<std::vector<std::string>> cycles = cycles_of(g);

    std::set<std::string> joined;
    std::set<std::string> in_cycles;
    for (const auto& members : cycles) {
        const std::set<std::string> inside(members.begin(), members.end());
        std::printf("a cycle of %zu components of %s/:\n", members.size(), folder.c_str());
        for (const std::string& m : members) {
            in_cycles.insert(m);
            const bool outside = allowing && allowed.count(m) == 0;
            if (outside)
                joined.insert(m);
            std::printf("  %s%s\n", m.c_str(), outside ? "  (not in the allowed core)" : "");
            for (const include_t& e : g.edges.at(m))
                if (inside.count(e.target) != 0)
                    std::printf("      %s includes %s.h\n", e.file.c_str(), e.target.c_str());
        }
    }
    if (cycles.empty())
        std::printf("no include cycle among the %zu components of %s/\n", g.edges.size(), folder.c_str());
    if (!checking)
        return 0;
    if (none) {
        if (cycles.empty())
            return 0;
        std::printf("FAILED: %s/ is to have no include cycle\n", folder.c_str());
        return 1;
    }
    for (const std::string& a : allowed)
        if (in_cycles.count(a) == 0)
            std::printf("note: %s is in no cycle now: take it off the allowed core\n", a.c_str());
    if (!joined.empty()) {
        std::printf("FAILED: joined an include cycle of %s/ from outside the allowed core:", folder.c_str());
        for (const std::string& j : joined)
            std::printf(" %s", j.c_str());
        std::printf("\n");
        return 1;
    }
    std::printf("every component of %s/ in a cycle is in the allowed core\n", folder.c_str());
    return 0;
}
