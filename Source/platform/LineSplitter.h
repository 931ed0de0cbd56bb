#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mirel::platform
{
// Cuts a byte stream into lines ending in "\n" (the "\n" is dropped; bytes are kept as they came,
// NUL and invalid UTF-8 included). A line that grows past maxLineBytes without its end makes the
// splitter overflow: it takes nothing more, and the stream is to be given up.
class LineSplitter
{
public:
    explicit LineSplitter (size_t maxLineBytes) : maxLine (maxLineBytes) {}

    // Appends the lines the bytes complete to lines; false once overflowed.
    bool feed (const char* data, size_t size, std::vector<std::string>& lines);

    bool overflowed() const { return over; }
    // The bytes of the line not yet ended.
    size_t pendingBytes() const { return pending.size(); }

private:
    size_t maxLine;
    std::string pending;
    bool over = false;
};
} // namespace mirel::platform
