/*
 * Finds the system's name, version and architecture from the os-release files, falling back to the
 * kernel's own data when no name is found there. Versions pass through one normaliser, so their
 * form is the same from either source.
 */
#include "commands/app/machine_os.hpp"

#include <sys/utsname.h>

#include <fstream>
#include <vector>

namespace varnok::app {
namespace {

std::string unquoted(std::string value) {
    // The size check keeps a lone quote character from counting as both its opening and closing
    // quote.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string os_release_field(const std::string& key) {
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            // The first match wins, even with an empty value; the second file is read only when
            // the first has no such line.
            if (line.rfind(key + "=", 0) == 0) return unquoted(line.substr(key.size() + 1));
        }
    }
    return {};
}

// The leading numbers of a version text, padded or cut to three: "12" -> "12.0.0",
// "6.1.0-28-amd64" -> "6.1.0".
std::string three_numbers(const std::string& text) {
    std::vector<std::string> numbers;
    std::string current;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            current += c;
        } else if (c == '.' && !current.empty() && numbers.size() < 2) {
            numbers.push_back(current);
            current.clear();
        } else {
            break;
        }
    }
    // The third number is still in `current` when the loop ends. An empty text gives "0.0.0".
    if (!current.empty()) numbers.push_back(current);
    while (numbers.size() < 3) numbers.push_back("0");
    return numbers[0] + "." + numbers[1] + "." + numbers[2];
}

std::string build_architecture() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#else
    struct utsname system;
    return uname(&system) == 0 ? system.machine : "unknown";
#endif
}

}  // namespace

MachineOs read_machine_os() {
    MachineOs os{os_release_field("NAME"), three_numbers(os_release_field("VERSION_ID")), build_architecture()};
    // Name and version are replaced together, so a kernel release never stands beside a
    // distribution's name.
    if (os.name.empty()) {
        struct utsname system;
        os.name = "Linux";
        os.version = three_numbers(uname(&system) == 0 ? system.release : "");
    }
    return os;
}

}  // namespace varnok::app
