// The output window's position file ("output-window.txt") through its reader. Checks: nothing
// crashes; a text read gives numbers within +-10^9, and the text written for them reads back as
// them. The GCC build replays the seeds through the same entry point (test_OutputWindowPosition).
#include "camera/OutputWindowPosition.h"

#include <cstdio>
#include <cstdlib>

namespace outputwindowfuzz
{
inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "output window position fuzz: %s\n", what);
        std::abort();
    }
}
} // namespace outputwindowfuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace outputwindowfuzz;
    // The window reads at most 64 bytes of the file.
    if (size > 64)
        return 0;
    const auto place = mrcam::parseOutputWindowPosition (data, size);
    if (! place)
        return 0;
    check (std::abs (place->x) <= 1000000000 && std::abs (place->y) <= 1000000000, "a number out of range");
    const auto written = mrcam::outputWindowPositionText (*place);
    check (! written.containsAnyOf ("\r\n"), "a line end written");
    check (mrcam::parseOutputWindowPosition (written) == place, "the written text reads back otherwise");
    return 0;
}
