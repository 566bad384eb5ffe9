/*
 * Plays the focus hand-back against a scripted window system: a step sets the window in front,
 * remembers it, restores, and reads which windows were activated. One Frontmost carries over
 * between the steps of the first test, so a step also shows what the one before left behind.
 */
#include "core/frontmost.hpp"

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace varnok::core {
namespace {

// Window 2 is given this process id, which makes it the caller's own and bars it from getting the
// focus back.
constexpr pid_t self = 100;

struct FakeForeground : ForegroundWindows {
    std::optional<NativeWindow> front;
    std::map<NativeWindow, pid_t> owners;
    std::vector<NativeWindow> activated;

    std::optional<NativeWindow> active() override { return front; }
    std::optional<pid_t> owner(NativeWindow window) override {
        auto found = owners.find(window);
        // A window missing from the map has no known owner, as window 3 has below.
        if (found == owners.end()) return std::nullopt;
        return found->second;
    }
    void activate(NativeWindow window) override { activated.push_back(window); }
};

TEST(Frontmost, HandsTheFocusBackOnlyToAnotherProcessOnce) {
    FakeForeground system;
    system.owners = {{1, 200}, {2, self}};
    Frontmost memory;

    system.front = 1;
    remember_frontmost(memory, system, self);
    restore_frontmost(memory, system);
    // The first restore uses the memory up, so window 1 is listed once, not twice.
    restore_frontmost(memory, system);
    EXPECT_EQ(system.activated, std::vector<NativeWindow>{1});

    system.activated.clear();
    system.front = 2;  // our own window in front
    remember_frontmost(memory, system, self);
    restore_frontmost(memory, system);
    EXPECT_TRUE(system.activated.empty());

    system.front = std::nullopt;  // nothing in front replaces an earlier memory
    memory.set(1);
    // Window 1 would be activated below if remembering an empty front left it in place.
    remember_frontmost(memory, system, self);
    restore_frontmost(memory, system);
    EXPECT_TRUE(system.activated.empty());

    system.front = 3;  // a window naming no process is not ours
    remember_frontmost(memory, system, self);
    restore_frontmost(memory, system);
    EXPECT_EQ(system.activated, std::vector<NativeWindow>{3});
}

TEST(Frontmost, ForgettingDropsTheWindow) {
    FakeForeground system;
    system.owners = {{1, 200}};
    system.front = 1;
    Frontmost memory;
    remember_frontmost(memory, system, self);
    forget_frontmost(memory);
    restore_frontmost(memory, system);
    EXPECT_TRUE(system.activated.empty());
}

}  // namespace
}  // namespace varnok::core
