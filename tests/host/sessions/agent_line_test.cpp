// Quoting of caller-given values in agent lines, and the "died" line.

#include "host/sessions/agent_line.hpp"
#include "host/sessions/died_event.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace varnok::host {
namespace {

TEST(ShellQuote, MakesOneWordThatIsNeverExpanded) {
    EXPECT_EQ(shell_quote(""), "''");
    EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
    EXPECT_EQ(shell_quote("$HOME `id` a b"), "'$HOME `id` a b'");
}

TEST(DiedLine, IsCompactWithItsKeysInOrder) {
    const Watch watch{"agent", "/log"};
    EXPECT_EQ(died_line(watch, "12-3", ExitStatus{3, ""}, 1700000000),
              "{\"at\":1700000000,\"varnok\":{\"type\":\"died\",\"window\":\"agent\",\"pane\":\"12-3\","
              "\"status\":\"3\",\"signal\":\"\"}}\n");
    EXPECT_EQ(died_line(watch, "1-1", ExitStatus{std::nullopt, "int"}, 0),
              "{\"at\":0,\"varnok\":{\"type\":\"died\",\"window\":\"agent\",\"pane\":\"1-1\","
              "\"status\":\"\",\"signal\":\"int\"}}\n");
}

TEST(SignalNames, AreLowerCaseWithoutTheirPrefix) {
    EXPECT_EQ(signal_name(SIGINT), "int");
    EXPECT_EQ(signal_name(SIGTERM), "term");
    EXPECT_EQ(signal_name(SIGHUP), "hup");
    EXPECT_EQ(signal_name(SIGKILL), "kill");
}

}  // namespace
}  // namespace varnok::host
