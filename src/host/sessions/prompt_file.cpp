#include "host/sessions/prompt_file.hpp"

#include "host/env/state_layout.hpp"
#include "host/sessions/agent_line.hpp"
#include "platform/files_beneath.hpp"

#include <chrono>

namespace varnok::host {
namespace {

std::string file_name() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return "prompt-" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + ".md";
}

// The path stands alone on the last line, so a space in it cannot cut it short.
std::string pointer_to(const std::string& path) {
    return "This message is too long for a command line, so it was written to the file below. "
           "Read all of that file and take its text as this message.\n" +
           path;
}

}  // namespace

bool fits_command_line(std::string_view prompt) { return shell_quote(prompt).size() <= longest_inline_prompt; }

Result<std::string> prompt_by_file(const std::string& root, std::string_view project, std::string_view card,
                                   std::string_view prompt) {
    // Relative to the state root: the scratch folder is the agent's to write, so
    // everything below the root is opened from the root's handle without links.
    const std::string scratch = env::card_scratch(env::project_directory("", project), card);
    const std::string file = env::join_path(scratch, file_name());
    auto folder = platform::open_folder(root);
    if (!folder) return folder.failure();
    if (auto made = platform::make_folders_beneath(folder->get(), scratch, 0700); !made) return made.failure();
    if (auto written = platform::replace_beneath(folder->get(), file, prompt, 0600); !written) {
        return written.failure();
    }
    return pointer_to(env::join_path(root, file));
}

}  // namespace varnok::host
