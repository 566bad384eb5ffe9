#pragma once
// One desktop instance per user: the first start holds an abstract socket;
// a later start hands its arguments, working directory and activation token
// to it and ends.

#include "base/result.hpp"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace varnok::app {

// What a later start hands over. The activation token is the one its launcher or compositor gave
// it (XDG_ACTIVATION_TOKEN, DESKTOP_STARTUP_ID), so the first can bring a window forward with it.
struct HandedOver {
    std::vector<std::string> args;
    std::string cwd;
    std::string activation_token;
};

using SecondStart = std::function<void(HandedOver start)>;

class SingleInstanceGuard {
public:
    // The guard's listener; `on_second_start` runs on the listener's thread,
    // and only for starts by the same user.
    SingleInstanceGuard(int listener, SecondStart on_second_start);
    ~SingleInstanceGuard();

private:
    void serve();

    int listener_;
    int wake_[2];
    SecondStart on_second_start_;
    std::thread thread_;
};

struct GuardOutcome {
    std::unique_ptr<SingleInstanceGuard> guard;  // null when handed over
    bool handed_over = false;
};

// The abstract socket address of this user's instance.
std::string instance_address(const std::string& identifier);

// `start` is this start's own, handed over when another holds the guard (with the working directory now).
GuardOutcome install_single_instance_guard(const std::string& address, const HandedOver& start,
                                           SecondStart on_second_start);

}  // namespace varnok::app
