/*
 * Cuts incoming bytes at each newline and carries the unfinished rest in pending to the next call.
 */
#include "platform/LineSplitter.h"

#include <cstring>

namespace mirel::platform
{
bool LineSplitter::feed (const char* data, size_t size, std::vector<std::string>& lines)
{
    while (! over && size > 0)
    {
        const auto* newline = static_cast<const char*> (std::memchr (data, '\n', size));
        const auto take = newline != nullptr ? (size_t) (newline - data) : size;
        // With maxLine 4, "abcd" and its newline pass, but "abcde" overflows even before its
        // newline arrives; lines completed earlier stay in lines.
        if (pending.size() + take > maxLine)
        {
            over = true;
            pending.clear();
            pending.shrink_to_fit();
            break;
        }
        pending.append (data, take);
        if (newline == nullptr)
            break;
        lines.push_back (std::move (pending));
        pending.clear();
        data += take + 1;
        size -= take + 1;
    }
    return ! over;
}
} // namespace mirel::platform
