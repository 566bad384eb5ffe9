#pragma once
// The most recent output of a pane, raw bytes, bounded. Trimmed after each
// append: to just after the first line feed at or beyond the cut position, or,
// when output has no line feed there (full-screen programs redraw without
// any), to the last `capacity` bytes moved forward to a safe boundary, so a
// UTF-8 character or an escape sequence is never cut in half.
//
// The bytes live in one string with a moving start; the string is compacted
// only once the dead prefix outgrows the capacity, so each byte is copied at
// most about once, never the whole buffer per append.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnok::host {

class OutputBuffer {
public:
    static constexpr size_t default_capacity = 262'144;

    explicit OutputBuffer(size_t capacity = default_capacity) : capacity_(capacity) {}

    void append(std::string_view bytes);
    std::string_view bytes() const { return std::string_view(storage_).substr(start_); }
    size_t size() const { return storage_.size() - start_; }

private:
    void trim();
    size_t safe_cut(std::string_view kept, size_t cut) const;

    size_t capacity_;
    std::string storage_;
    size_t start_ = 0;
    size_t last_line_feed_ = std::string::npos;  // in storage_, npos: none since start_
};

}  // namespace varnok::host
