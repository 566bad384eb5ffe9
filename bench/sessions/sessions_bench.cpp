// Figures of the session host: the output pipeline of one pane with one view,
// attaching a view to a full buffer, ending a job of 50 processes, and
// counting the machine's agent slots.

#include "base/json.hpp"
#include "core/events.hpp"
#include "host/sessions/output_pipeline.hpp"
#include "host/sessions/pane_views.hpp"
#include "platform/environment.hpp"
#include "platform/terminal/keeper.hpp"
#include "platform/terminal/pty.hpp"
#include "platform/terminal/slot_lock.hpp"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace varnok::host {
namespace {

// Full-screen output: cursor moves, colours and text, no line feeds.
std::string screen_chunk(size_t size) {
    // Besides escape sequences the frame holds a two-byte and two three-byte UTF-8 characters, so
    // the pipeline also meets text that is not ASCII.
    const std::string frame = "\x1b[12;4H\x1b[1;38;5;82mbuild \xc3\xa9tape 42/97\x1b[0m \xe2\x96\x88\xe2\x96\x88 ";
    std::string chunk;
    while (chunk.size() + frame.size() <= size) chunk += frame;
    // Only whole frames are added above, and spaces fill the rest. The chunk is exactly size bytes
    // long and never ends inside an escape sequence or a character.
    chunk.append(size - chunk.size(), ' ');
    return chunk;
}

// The feed is declared after the hub, the counter and the output, so it is destroyed before them.
// Keep that order: the sender's thread uses the sink, which refers to the counter.
void OutputPipelineOneView(benchmark::State& state) {
    core::EventHub hub;
    std::atomic<size_t> delivered = 0;  // counted on the sender's thread
    hub.add_sink([&](const core::Event& event) { delivered += event.payload.get_ref<const std::string&>().size(); });
    auto output = std::make_shared<PaneOutput>();
    output->views.push_back(View{"view", &hub});
    CursorQueryFilter queries;
    OutputFeed feed(output);
    const std::string chunk = screen_chunk(8192);
    std::string clean;
    for (auto _ : state) {
        // Emptied each round so that only this chunk's filtered bytes go to the feed; the string
        // is reused rather than built anew.
        clean.clear();
        queries.filter(chunk, clean);
        feed.take(clean);
    }
    benchmark::DoNotOptimize(delivered.load());
    // Throughput is measured in bytes fed in, 8192 an iteration, not in bytes delivered to the
    // sink.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(OutputPipelineOneView);

void AttachViewToFullBuffer(benchmark::State& state) {
    core::EventHub hub;
    hub.add_sink([](const core::Event& event) { benchmark::DoNotOptimize(event.json); });
    PaneOutput output;
    const std::string chunk = screen_chunk(8192);
    // Offers 40 * 8192 = 327,680 bytes. The buffer_bytes counter reports what the buffer holds in
    // the end, which tells how much each attach had to deal with.
    for (int i = 0; i < 40; ++i) output.buffer.append(chunk);
    for (auto _ : state) {
        (void)attach_view(output, "late", hub);
        // The view just attached is removed off the clock, so each iteration attaches to an output
        // without views and the list does not grow.
        state.PauseTiming();
        output.views.clear();
        state.ResumeTiming();
    }
    state.counters["buffer_bytes"] = static_cast<double>(output.buffer.size());
}
BENCHMARK(AttachViewToFullBuffer)->Unit(benchmark::kMillisecond);

// Counts the children listed by the kernel for the process's main thread. A process that is gone,
// or a file that cannot be opened, counts as 0, which the waiting loop below takes as "not yet".
int child_count(pid_t parent) {
    const std::string path = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return 0;
    int count = 0;
    for (int pid; std::fscanf(file, "%d", &pid) == 1;) ++count;
    std::fclose(file);
    return count;
}

void KillJobOf50Processes(benchmark::State& state) {
    for (auto _ : state) {
        auto pair = platform::open_pty(80, 24);
        // 49 background sleeps and the shell itself, exec'd into a sleep.
        auto started = platform::start_keeper(
            platform::ShellCommand{.program = "/bin/sh",
                                   .arguments = {"-c", "for i in $(seq 49); do sleep 60 & done; exec sleep 60"},
                                   .environment = platform::Environment::process().for_child()},
            pair->slave);
        // The parent's copy of the slave is closed whether or not the start succeeded, and the Pty
        // takes over the master, so an iteration leaves neither descriptor open.
        close(pair->slave);
        platform::Pty terminal(platform::UniqueFd(pair->master));
        if (!started) {
            state.SkipWithError(started.error().c_str());
            break;
        }
        // The shell is the keeper's one child; its 49 children are the sleeps.
        pid_t shell = 0;
        // Reads the keeper's list of children again and again until it holds a process id. An
        // empty or missing file leaves shell at 0 and the loop goes on.
        while (shell == 0) {
            const std::string path = "/proc/" + std::to_string(started->keeper->pid()) + "/task/" +
                                     std::to_string(started->keeper->pid()) + "/children";
            if (FILE* file = std::fopen(path.c_str(), "r")) {
                if (std::fscanf(file, "%d", &shell) != 1) shell = 0;
                std::fclose(file);
            }
        }
        while (child_count(shell) < 49) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The clock starts only once all 49 sleeps exist, so the time to create the job is left
        // out and each iteration ends a job of the same size.
        const auto start = std::chrono::steady_clock::now();
        started->keeper->release();
        started->keeper->wait_gone(std::chrono::seconds(5));
        // Reports just the release and the wait. UseManualTime below makes the benchmark use this
        // value instead of its own clock, which would count the set-up too.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(KillJobOf50Processes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void MachineAgents(benchmark::State& state) {
    char directory[] = "/tmp/varnok-bench-slots-XXXXXX";
    if (!mkdtemp(directory)) return;
    // Points this process at a fresh directory before the first claim, so slots held by other
    // programs on the machine do not change the count.
    platform::Environment::process().set("VARNOK_SLOT_DIR", directory);
    std::vector<std::unique_ptr<platform::SlotLock>> held;
    for (int i = 0; i < 8; ++i) {
        auto claimed = platform::claim_slot();
        // The lock is moved into held, which keeps all eight slots taken while the loop counts
        // them.
        held.push_back(std::move(**claimed));
    }
    for (auto _ : state) benchmark::DoNotOptimize(platform::count_taken_slots());
    // The locks are let go before their files are deleted, and the files 0 to 7 go before the
    // directory, as rmdir removes only an empty one.
    held.clear();
    for (int i = 0; i < 8; ++i) unlink((std::string(directory) + "/" + std::to_string(i)).c_str());
    rmdir(directory);
}
BENCHMARK(MachineAgents)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace varnok::host
