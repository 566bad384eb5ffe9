#pragma once
// The table of terminal views: view id to the terminal of the pane it was
// opened on. A registration keeps that terminal open and writable, also after
// the pane has left its table, until the view is closed.

#include "base/result.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace varnok::host {

class Terminal;

class ViewTable {
public:
    // Enters the registration, replacing any earlier one of that id.
    void register_view(const std::string& id, std::shared_ptr<Terminal> terminal);
    // "no such pty" when the id is not registered.
    Result<void> write(const std::string& id, std::string_view data);
    Result<void> resize(const std::string& id, uint16_t cols, uint16_t rows);
    Result<void> remove(const std::string& id);

private:
    std::mutex lock_;
    std::map<std::string, std::shared_ptr<Terminal>> views_;
};

}  // namespace varnok::host
