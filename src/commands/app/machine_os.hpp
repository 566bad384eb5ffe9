#pragma once

#include <string>

namespace varnok::app {

struct MachineOs {
    std::string name;     // the distribution's name, else "Linux"
    std::string version;  // three numbers joined by dots
    std::string arch;     // the architecture the executable was built for
};

MachineOs read_machine_os();

}  // namespace varnok::app
