#pragma once
// A state root in a fresh directory with one project "p1" whose files the test
// writes, and the environment an agent of that project is started with.

#include "support/run_server.hpp"

#include <string>

namespace varnok::mcp::testing {

struct StateRoot {
    std::string home;
    std::string project;  // home/projects/p1
    std::string events;   // project/events, created

    StateRoot();
    void write_project(const std::string& json) const { write_file(project + "/project.json", json); }
    void write_board(const std::string& json) const { write_file(project + "/board.json", json); }
    std::string log(const std::string& name) const { return read_file(events + "/" + name + ".jsonl"); }

    // The variables the app gives an agent: role "" leaves VARNOK_ROLE unset, and
    // task "" leaves VARNOK_TASK unset.
    EnvList session(const std::string& role, const std::string& task) const;
};

// A project.json with the repos api and web.
inline constexpr const char* two_repo_project =
    R"({"name":"P","repos":[{"name":"api","path":"/r/api"},{"name":"web","path":"/r/web"}]})";

}  // namespace varnok::mcp::testing
