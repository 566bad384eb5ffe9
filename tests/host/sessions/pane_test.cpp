// A pane's life only moves forward: once released, its shell's end does not
// make it "ended" (which would write a died line for a killed pane).

#include "host/sessions/pane.hpp"

#include <gtest/gtest.h>

namespace varnok::host {
namespace {

TEST(PaneLife, MovesOnlyForward) {
    using enum PaneLife;
    const struct {
        PaneLife from;
        PaneLife to;
        bool moved;
    } cases[] = {
        {starting, running, true},  {running, ended, true},   {running, released, true},
        {ended, released, true},    {released, ended, false}, {ended, running, false},
        {released, released, false}, {starting, ended, true},
    };
    for (const auto& c : cases) {
        PaneState state;
        state.life = c.from;
        EXPECT_EQ(advance(state, c.to), c.moved) << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
        EXPECT_EQ(state.life, c.moved ? c.to : c.from);
    }
    EXPECT_TRUE(is_alive(running));
    EXPECT_FALSE(is_alive(ended));
    EXPECT_FALSE(is_alive(released));
}

}  // namespace
}  // namespace varnok::host
