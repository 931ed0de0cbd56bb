// The helper channel's line reader over raw bytes cut into arbitrary chunks: the first byte sets
// the line limit (1 to 256), the second seeds the chunk sizes. The lines joined with their ends
// are exactly the bytes read, no line holds an end of line or passes the limit, and the reader
// overflows exactly when a line runs past the limit. The GCC build replays the seeds through the
// same entry point as an ordinary test (test_HelperLinesCorpus).
#include "platform/LineSplitter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace helperlinesfuzz
{
inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "helper lines fuzz: %s\n", what);
        std::abort();
    }
}

inline void run (const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const size_t limit = (size_t) data[0] + 1;
    unsigned seed = data[1];
    const std::string bytes (reinterpret_cast<const char*> (data + 2), size - 2);

    mirel::platform::LineSplitter splitter (limit);
    std::vector<std::string> lines;
    size_t at = 0;
    bool ok = true;
    while (at < bytes.size() && ok)
    {
        seed = seed * 1103515245u + 12345u;
        const size_t chunk = std::min (bytes.size() - at, (size_t) (seed >> 16) % 97 + 1);
        ok = splitter.feed (bytes.data() + at, chunk, lines);
        at += chunk;
    }

    // What the lines say was read, and where the first over-long line starts.
    std::string joined;
    for (const auto& line : lines)
    {
        check (line.find ('\n') == std::string::npos, "an end of line inside a line");
        check (line.size() <= limit, "a line past the limit");
        joined += line + "\n";
    }
    check (bytes.compare (0, joined.size(), joined) == 0, "lines that are not the bytes read");
    const auto rest = bytes.substr (joined.size());
    const auto end = rest.find ('\n');
    const bool tooLong = (end == std::string::npos ? rest.size() : end) > limit;
    check (splitter.overflowed() == tooLong, "an overflow without a long line, or none with one");
    check (ok || splitter.overflowed(), "a refusal without an overflow");
    if (! tooLong)
        check (splitter.pendingBytes() == rest.size() && end == std::string::npos, "bytes lost after the last line");
    std::vector<std::string> more;
    check (! splitter.overflowed() || (! splitter.feed ("a\n", 2, more) && more.empty()), "lines after an overflow");
}
} // namespace helperlinesfuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    helperlinesfuzz::run (data, size);
    return 0;
}
