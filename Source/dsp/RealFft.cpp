#include "dsp/RealFft.h"

#include <fftw3.h>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{
// FFTW's planner is shared by everything in the process (JUCE's FFT too): made thread-safe once,
// and our own plans are made and destroyed one at a time.
std::mutex& plannerLock()
{
    static std::mutex lock;
    static const bool threadSafe = [] {
        fftwf_make_planner_thread_safe();
        return true;
    }();
    (void) threadSafe;
    return lock;
}
} // namespace

struct RealFft::Plans
{
    float* real = nullptr;
    fftwf_complex* bins = nullptr;
    fftwf_plan forward = nullptr, inverse = nullptr;
};

RealFft::RealFft (int order) : size (1 << std::max (1, order)), plans (std::make_unique<Plans>())
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    plans->real = fftwf_alloc_real ((size_t) size);
    plans->bins = fftwf_alloc_complex ((size_t) size / 2 + 1);
    plans->forward = fftwf_plan_dft_r2c_1d (size, plans->real, plans->bins, FFTW_ESTIMATE);
    plans->inverse = fftwf_plan_dft_c2r_1d (size, plans->bins, plans->real, FFTW_ESTIMATE);
}

RealFft::~RealFft()
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    fftwf_destroy_plan (plans->forward);
    fftwf_destroy_plan (plans->inverse);
    fftwf_free (plans->real);
    fftwf_free (plans->bins);
}

void RealFft::performRealOnlyForwardTransform (float* data, bool onlyNonNegativeFrequencies) const noexcept
{
    // The plan reads the caller's buffer when it is aligned as the plan's own (the output then
    // overwrites it anyway); otherwise a copy.
    if (fftwf_alignment_of (data) == fftwf_alignment_of (plans->real))
        fftwf_execute_dft_r2c (plans->forward, data, plans->bins);
    else
    {
        std::copy (data, data + size, plans->real);
        fftwf_execute (plans->forward);
    }
    const float* bins = &plans->bins[0][0];
    std::copy (bins, bins + size + 2, data);
    if (! onlyNonNegativeFrequencies)
        for (int k = size / 2 + 1; k < size; ++k)
        {
            data[2 * k] = data[2 * (size - k)];
            data[2 * k + 1] = -data[2 * (size - k) + 1];
        }
}

void RealFft::performFrequencyOnlyForwardTransform (float* data, bool onlyNonNegativeFrequencies) const noexcept
{
    performRealOnlyForwardTransform (data, onlyNonNegativeFrequencies);
    const int bins = onlyNonNegativeFrequencies ? size / 2 + 1 : size;
    for (int k = 0; k < bins; ++k)
    {
        // hypot of two floats, inline: in double, as the library takes it.
        const double re = data[2 * k], im = data[2 * k + 1];
        data[k] = (float) std::sqrt (re * re + im * im);
    }
    std::fill (data + bins, data + 2 * size, 0.0f);
}

void RealFft::performRealOnlyInverseTransform (float* data) const noexcept
{
    std::copy (data, data + size + 2, &plans->bins[0][0]);
    fftwf_execute (plans->inverse);
    const float scale = 1.0f / (float) size;
    for (int i = 0; i < size; ++i)
        data[i] = plans->real[i] * scale;
}
