#pragma once

namespace varnok::app {

// Starts the desktop application and runs it until it exits; answers the
// process's exit status.
int run_app(int argc, char** argv);

}  // namespace varnok::app
