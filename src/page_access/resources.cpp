/*
 * Hands out ids counted up from 1 and keeps the shared pointers behind them under one mutex.
 */
#include "page_access/resources.hpp"

namespace varnok::page_access {

int64_t Resources::add(std::shared_ptr<Resource> resource) {
    std::lock_guard guard(lock_);
    const int64_t id = next_id_++;
    resources_.emplace(id, std::move(resource));
    return id;
}

std::shared_ptr<Resource> Resources::find(int64_t id) const {
    std::lock_guard guard(lock_);
    auto found = resources_.find(id);
    return found == resources_.end() ? nullptr : found->second;
}

// The id is gone at once, but a caller still holding a pointer from find() keeps the resource
// alive until it lets go.
bool Resources::close(int64_t id) {
    std::shared_ptr<Resource> closing;
    {
        std::lock_guard guard(lock_);
        auto found = resources_.find(id);
        if (found == resources_.end()) return false;
        closing = std::move(found->second);
        resources_.erase(found);
    }
    return true;  // the resource ends here, outside the lock
}

}  // namespace varnok::page_access
