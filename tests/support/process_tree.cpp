/*
 * Takes one snapshot of /proc and walks its parent links breadth first from the given process. The
 * walk sees only that snapshot, so a process started later is not in the result.
 */
#include "support/process_tree.hpp"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>

namespace varnok::testing {
namespace {

struct Entry {
    pid_t parent = 0;
    char state = '?';
};

// pid, parent and state of every process; the name in "(...)" may hold blanks.
std::map<pid_t, Entry> process_table() {
    std::map<pid_t, Entry> table;
    DIR* proc = opendir("/proc");
    if (!proc) return table;
    while (dirent* item = readdir(proc)) {
        const std::string name = item->d_name;
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::ifstream stat("/proc/" + name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // The name may itself hold ")", so the last one ends it. In "12 (a) b) S 7 ..." the state
        // "S" stands two characters after it and the parent's number four.
        const size_t close = line.rfind(')');
        if (close == std::string::npos || close + 4 > line.size()) continue;
        Entry entry;
        entry.state = line[close + 2];
        entry.parent = static_cast<pid_t>(std::atoi(line.c_str() + close + 4));
        table[static_cast<pid_t>(std::stoi(name))] = entry;
    }
    closedir(proc);
    return table;
}

}  // namespace

std::vector<pid_t> descendants(pid_t root) {
    const auto table = process_table();
    std::vector<pid_t> found{root};
    for (size_t at = 0; at < found.size(); ++at) {
        for (const auto& [pid, entry] : table) {
            if (entry.parent == found[at]) found.push_back(pid);
        }
    }
    // The root goes first: it may be missing from the table, whereas each pid found below it came
    // from there, so `at` cannot throw.
    found.erase(found.begin());
    std::erase_if(found, [&](pid_t pid) { return table.at(pid).state == 'Z'; });
    return found;
}

}  // namespace varnok::testing
