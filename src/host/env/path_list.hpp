#pragma once
// PATH values: split into directories, joined back, and directories compared.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::env {

// The entries of a ":"-separated list, in order; empty entries are kept here and
// skipped by every user. An empty value yields one empty entry.
std::vector<std::string> split_path_list(std::string_view value);

// Entries joined with ":"; nothing when an entry contains ":", which cannot be written.
std::optional<std::string> join_path_list(const std::vector<std::string>& entries);

// Equal as paths: repeated and trailing separators and "." components do not count;
// every other component is compared exactly.
bool same_directory(std::string_view a, std::string_view b);

}  // namespace varnok::env
