#pragma once
// What the MCP figures share: a server process spoken to over pipes, one request
// line and one reply line at a time, and the median and 95th percentile of a
// set of timings.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace varnok::bench {

using Clock = std::chrono::steady_clock;

// A server process with a pipe each way.
class Server {
public:
    Server(std::vector<std::string> argv, const std::vector<std::string>& env, const std::string& cwd);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    Clock::time_point started() const { return started_; }
    // Sends one request line and waits for one reply line.
    std::string exchange(const std::string& request);

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
    Clock::time_point started_;
};

struct Figures {
    double median, p95;
};

Figures figures_of(std::vector<double> samples);
double milliseconds_since(Clock::time_point start);
void print(const char* what, const std::string& who, Figures figures);

}  // namespace varnok::bench
