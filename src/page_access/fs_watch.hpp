#pragma once
// A change watch on files and folders (inotify): changes are collected until
// the watched paths have been quiet for the delay, then reported together.

#include "base/result.hpp"
#include "page_access/resources.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace varnok::page_access {

class FsWatch : public Resource {
public:
    // Gets the changed paths of one quiet period; runs on the watch's thread.
    using OnChange = std::function<void(std::vector<std::string> paths)>;

    // A folder is watched for changes to its entries (and, when recursive, to
    // everything below it); a file through its folder, so a file replaced by
    // a rename is still seen.
    static Result<std::shared_ptr<FsWatch>> start(const std::vector<std::string>& paths, bool recursive,
                                                  std::chrono::milliseconds delay, OnChange on_change);
    ~FsWatch() override;

private:
    struct Target;
    FsWatch(int inotify, int wake, std::chrono::milliseconds delay, OnChange on_change);
    Result<void> add(const std::string& path, bool recursive);
    void add_folder_tree(int folder_fd, const std::string& folder, std::vector<std::string>* found = nullptr);
    void add_new_folder(const std::string& path, std::vector<std::string>& changed);
    void run();
    void read_events(std::vector<std::string>& changed);

    int inotify_;
    int wake_;  // an eventfd that ends the thread
    bool recursive_ = false;
    std::chrono::milliseconds delay_;
    OnChange on_change_;
    std::vector<std::unique_ptr<Target>> targets_;
    std::thread thread_;
};

}  // namespace varnok::page_access
