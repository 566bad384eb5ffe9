#pragma once
// Things a page holds open between calls (open files, watches), by the
// resource id the page was given; "plugin:resources|close" ends one.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace varnok::page_access {

class Resource {
public:
    virtual ~Resource() = default;
};

class Resources {
public:
    int64_t add(std::shared_ptr<Resource> resource);
    // Null when no resource has that id.
    std::shared_ptr<Resource> find(int64_t id) const;
    // Ends the resource; answers whether it existed.
    bool close(int64_t id);

    template <typename T>
    std::shared_ptr<T> find_as(int64_t id) const {
        return std::dynamic_pointer_cast<T>(find(id));
    }

private:
    mutable std::mutex lock_;
    int64_t next_id_ = 1;
    std::map<int64_t, std::shared_ptr<Resource>> resources_;
};

}  // namespace varnok::page_access
