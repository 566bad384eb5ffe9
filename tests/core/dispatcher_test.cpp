/*
 * Checks that a dispatched command gets one answer, whether it succeeds, fails, throws or does not
 * exist, and that async commands do not hold up the caller. The fixture registers small commands
 * in a table and collects what arrives on the reply channel. Answers may come from another thread,
 * so they are gathered under a mutex or handed over through a promise.
 */
#include "core/dispatcher.hpp"

#include "core/application.hpp"
#include "support/immediate_loop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace varnok::core {
namespace {

using namespace std::chrono_literals;

// Answers its own `id`, so a test can tell that the payload reached the command. A reading error
// is passed on as the command's failure.
Result<Json> echo_id(CommandCall& call) {
    auto id = call.args.string("id");
    if (call.args.failed()) return call.args.failure();
    return Json(id);
}

// The exception's message is expected to come back as the error text of the answer.
Result<Json> throws(CommandCall&) { throw std::runtime_error("went wrong"); }

// Held until the test lets it go, so the test knows the dispatch returned first.
std::promise<void> release_blocked;
Result<Json> blocked(CommandCall&) {
    // A promise hands out its future once, so `blocked` can run a single time per test process.
    release_blocked.get_future().wait();
    return Json("released");
}

// The members build on each other in this order: the application takes the loop and the dispatcher
// takes the application. They are destroyed in reverse.
struct Fixture {
    testing::ImmediateLoop loop;
    Application app{loop, "/home/tester"};
    Dispatcher dispatcher{app, table(), CommandTable()};

    static CommandTable table() {
        CommandTable commands;
        commands.add("echo_sync", Runs::sync, echo_id);
        commands.add("echo_async", Runs::async, echo_id);
        commands.add("throws", Runs::sync, throws);
        commands.add("blocked", Runs::async, blocked);
        return commands;
    }

    // Every answer the invocation got: waits for the first (a pool worker may be slow to start on a
    // busy machine), then a little longer for any second answer.
    std::vector<Result<Json>> answers(const std::string& name, const Json& payload) {
        // The reply callback shares ownership of the list and the mutex, so an answer that arrives
        // after this method has returned still has valid memory to write to.
        auto answers = std::make_shared<std::vector<Result<Json>>>();
        auto mutex = std::make_shared<std::mutex>();
        dispatcher.dispatch(Invocation{name, payload, "main", ReplyChannel([answers, mutex](Result<Json> answer) {
                                           std::lock_guard guard(*mutex);
                                           answers->push_back(std::move(answer));
                                       })});
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                // The lock ends with this inner block, before the sleep, so a worker can deliver
                // its answer in the meantime.
                std::lock_guard guard(*mutex);
                if (!answers->empty()) break;
            }
            std::this_thread::sleep_for(5ms);
        }
        // Stopping at the first answer would hide a second one, so the count is taken after this
        // pause.
        std::this_thread::sleep_for(50ms);
        std::lock_guard guard(*mutex);
        return *answers;
    }
};

TEST(Dispatcher, AnswersEveryInvocationExactlyOnce) {
    Fixture fixture;
    struct Case {
        const char* name;
        Json payload;
        std::optional<std::string> ok;
        std::optional<std::string> error;
    } cases[] = {
        {"echo_sync", {{"id", "a"}}, "a", std::nullopt},
        {"echo_async", {{"id", "b"}}, "b", std::nullopt},
        {"echo_async", {}, std::nullopt, "invalid args `id` for command `echo_async`: command echo_async missing required key id"},
        {"Echo_sync", {{"id", "a"}}, std::nullopt, "Command Echo_sync not found"},
        {"echo_sync ", {{"id", "a"}}, std::nullopt, "Command echo_sync  not found"},
        {"throws", {}, std::nullopt, "went wrong"},
    };
    // Names must match exactly: a capital letter or a trailing space makes the command unknown.
    // The trailing space is kept in the message, which is why two spaces stand before `not found`.
    for (const auto& test : cases) {
        auto answers = fixture.answers(test.name, test.payload);
        ASSERT_EQ(answers.size(), 1u) << test.name;
        if (test.ok) {
            ASSERT_TRUE(answers[0].ok()) << test.name;
            EXPECT_EQ(*answers[0], *test.ok) << test.name;
        } else {
            ASSERT_FALSE(answers[0].ok()) << test.name;
            EXPECT_EQ(answers[0].error(), *test.error) << test.name;
        }
    }
}

TEST(Dispatcher, AsyncCommandsAnswerFromAnotherThreadAfterTheCallReturns) {
    Fixture fixture;
    std::promise<std::thread::id> answered_on;
    fixture.dispatcher.dispatch(Invocation{"blocked", {}, "main", ReplyChannel([&](Result<Json> answer) {
                                               EXPECT_EQ(*answer, "released");
                                               answered_on.set_value(std::this_thread::get_id());
                                           })});
    auto future = answered_on.get_future();
    // A wait of zero just asks whether the answer is there. A timeout is the expected result, as
    // the command is still held back.
    EXPECT_EQ(future.wait_for(0s), std::future_status::timeout) << "the dispatch waited for the body";
    // The command is released after `dispatch` has returned. Had `dispatch` run the body itself,
    // the test would have hung before this point.
    release_blocked.set_value();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    // The id was taken inside the reply callback, so it names the thread that delivered the
    // answer.
    EXPECT_NE(future.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace varnok::core
