#pragma once

#include <ebur128.h>

#include <cmath>
#include <vector>

namespace mireltest
{
// Integrated loudness (LUFS) of n stereo frames as libebur128 measures it.
inline double integratedLoudness (const float* left, const float* right, int n, double rate)
{
    ebur128_state* st = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I);
    std::vector<float> frames;
    frames.reserve ((size_t) n * 2);
    for (int i = 0; i < n; ++i)
    {
        frames.push_back (left[i]);
        frames.push_back (right[i]);
    }
    ebur128_add_frames_float (st, frames.data(), (size_t) n);
    double out = -HUGE_VAL;
    ebur128_loudness_global (st, &out);
    ebur128_destroy (&st);
    return out;
}
} // namespace mireltest
