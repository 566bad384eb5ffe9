#pragma once
// Fake programs first on the app's PATH, and what they recorded.

#include "support/app_under_test.hpp"

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace varnok::testing {

class FakePrograms {
public:
    // Installs the fake agent script under each name in a fresh bin directory.
    explicit FakePrograms(std::initializer_list<std::string> names);

    const std::string& bin() const { return bin_.path(); }
    const std::string& record_dir() const { return record_.path(); }

    // Options for an app that finds these programs first and lets them record.
    AppOptions app_options(std::map<std::string, std::string> env = {}) const;

    // The arguments `program` got when started with KID=kid, once it has written them.
    std::optional<std::vector<std::string>> arguments(const std::string& program, const std::string& kid,
                                                      std::chrono::milliseconds timeout = 5s) const;
    // The value of a variable in its environment; nothing when it was unset.
    std::optional<std::string> environment_value(const std::string& program, const std::string& kid,
                                                 const std::string& name) const;
    std::optional<int> pid(const std::string& program, const std::string& kid) const;

private:
    TempDir bin_;
    TempDir record_;
};

}  // namespace varnok::testing
