// The proposals of the shared case table (proposal_argument_cases.json), filed by the
// real server: each accepted case is filed with exactly the case's arguments, and each
// refused case is refused with the case's text. The app's checks of the proposals it
// reads are held to the same table (ui/test/features/assistant/proposal-checks.test.ts).

#include "support/calls.hpp"
#include "support/proposals.hpp"
#include "support/state_root.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace varnok::mcp::testing {
namespace {

std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

Json case_table(const std::string& home) {
    std::ifstream in(PROPOSAL_CASES);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(replaced_all(text.str(), "{home}", home));
}

// The call a filed proposal stands for: the nested object's keys beside the ones kept outside it.
Json call_of(const std::string& tool, const Json& filed) {
    static const std::map<std::string, std::string> nested = {
        {"update_task", "fields"}, {"update_project", "fields"}, {"update_repo", "fields"}, {"set_action", "action"}};
    const auto inner = nested.find(tool);
    if (inner == nested.end()) return filed;
    Json call = Json::object();
    for (const auto& [key, value] : filed.items()) {
        if (key != inner->second) call[key] = value;
    }
    for (const auto& [key, value] : filed.at(inner->second).items()) call[key] = value;
    return call;
}

TEST(ProposalCases, TheServerFilesOrRefusesEachCaseAsTheTableSays) {
    StateRoot root;
    for (const char* repo : {"api", "web", "docs"}) std::filesystem::create_directories(root.home + "/code/" + repo);
    const Json table = case_table(root.home);
    root.write_project(table.at("project").dump());
    root.write_board(table.at("board").dump());
    for (const Json& one : table.at("cases")) {
        const std::string tool = one.at("tool");
        const Json call = call_of(tool, one.at("args"));
        SCOPED_TRACE(tool + " " + call.dump().substr(0, 200));
        const size_t lines_before = assistant_log_lines(root);
        const ToolAnswer answer = call_tool(root.session("assistant", ""), tool, call.dump());
        if (one.contains("refused")) {
            EXPECT_TRUE(answer.is_error);
            EXPECT_EQ(answer.text, one.at("refused").get<std::string>());
            EXPECT_EQ(assistant_log_lines(root), lines_before);
        } else {
            const Filed filed = filed_proposal(root, answer);
            if (filed.args.empty()) continue;  // filed_proposal said why
            EXPECT_EQ(filed.tool, tool);
            // Key order aside: the app reads the arguments by name.
            EXPECT_EQ(nlohmann::json::parse(filed.args), nlohmann::json::parse(one.at("args").dump()));
        }
    }
}

}  // namespace
}  // namespace varnok::mcp::testing
