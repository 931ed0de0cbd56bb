/*
 * Turns raw stereo samples into the two things a video needs: a loudness curve, from which a clip
 * is chosen, and smoothed band levels, one set for each video frame. The curve has ten values a
 * second, and findBestPart counts on that spacing when it turns block numbers into seconds. The
 * band analysis runs separately in two passes: it first collects the levels of the whole audio to
 * find a common reference, then scales and smooths them in time order.
 */
#include "video/VideoAudioAnalysis.h"

#include "camera/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>

std::vector<float> loudnessEnvelope (const float* left, const float* right, juce::int64 count, double sampleRate)
{
    std::vector<float> levels;
    if (count <= 0 || left == nullptr || right == nullptr)
        return levels;
    // At 44100 Hz a block is 4410 samples; the lower bound of 1 keeps the loop below moving
    // forward at tiny or negative rates.
    const juce::int64 block = std::isfinite (sampleRate) ? std::max ((juce::int64) 1, (juce::int64) std::llround (sampleRate * 0.1)) : 1;
    // Division rounded up: 10000 samples in blocks of 4410 make 3 levels.
    levels.reserve ((size_t) ((count + block - 1) / block));
    for (juce::int64 start = 0; start < count; start += block)
    {
        const auto end = std::min (count, start + block);
        double sum = 0.0;
        for (auto i = start; i < end; ++i)
            sum += ((double) left[i] * left[i] + (double) right[i] * right[i]) * 0.5;
        // Dividing by the true length keeps a short last block comparable with the others. The
        // added 1e-12 keeps the logarithm finite, so digital silence reads -120 dB.
        levels.push_back ((float) (10.0 * std::log10 (sum / (double) (end - start) + 1e-12)));
    }
    return levels;
}

namespace
{
// The quietest block within 2 s of the starting block, taking only drops of more than 0.5 dB.
int quietBlockNear (const std::vector<float>& levels, int from)
{
    const int n = (int) levels.size();
    // Needs at least one level, which findBestPart makes sure of. The clamp matters for the end of
    // the window, which may be n, one past the last block.
    int quiet = std::clamp (from, 0, n - 1);
    for (int i = std::max (from - 20, 0); i <= std::min (from + 20, n - 1); ++i)
        if (levels[(size_t) i] < levels[(size_t) quiet] - 0.5f)
            quiet = i;
    return quiet;
}
} // namespace

std::pair<double, double> findBestPart (const std::vector<float>& levels, double wantedSeconds)
{
    const int n = (int) levels.size();
    const double total = n * 0.1;
    const double windowBlocks = std::round (wantedSeconds * 10.0);
    // Written as a negation so that a NaN length also returns everything. For 30 s, or 300 blocks,
    // the search runs from 316 blocks up.
    if (n == 0 || ! (windowBlocks < n - 15))
        return { 0.0, total };
    const int w = (int) std::max (windowBlocks, 0.0);

    // Running totals of linear power: blocks c to c + w - 1 sum to power[c + w] - power[c], so
    // each window costs one subtraction.
    std::vector<double> power ((size_t) n + 1, 0.0);
    for (int i = 0; i < n; ++i)
        power[(size_t) i + 1] = power[(size_t) i] + std::pow (10.0, levels[(size_t) i] / 10.0);

    // Sums that differ only by the rounding of the running total count as equal: the first wins.
    const double sameSum = power[(size_t) n] * 1e-9;
    int loudest = 0;
    double loudestSum = power[(size_t) w];
    for (int c = 1; c <= n - w; ++c)
        if (const double sum = power[(size_t) (c + w)] - power[(size_t) c]; sum > loudestSum + sameSum)
        {
            loudest = c;
            loudestSum = sum;
        }

    const int quietStart = quietBlockNear (levels, loudest);
    const int quietEnd = quietBlockNear (levels, loudest + w);
    // Half a second of lead-in and one second of tail. Quiet blocks 95 and 405 give 9.0 s to 41.6
    // s if the audio is long enough; the end stays at least 1 s after the start.
    const double start = std::max (quietStart * 0.1 - 0.5, 0.0);
    const double end = std::max (std::min ((quietEnd + 1) * 0.1 + 1.0, total), start + 1.0);
    return { start, end };
}

std::vector<VideoBandFrame> analyseVideoBands (const float* left, const float* right, juce::int64 count, double sampleRate)
{
    std::vector<VideoBandFrame> frames;
    if (count <= 0 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || left == nullptr || right == nullptr)
        return frames;

    constexpr int size = mrcam::SpectrumAnalyser::fftSize, bands = VideoBandFrame::numBands;
    static_assert (bands == mrcam::SpectrumAnalyser::numBands);
    frames.resize ((size_t) std::ceil ((double) count * 30.0 / sampleRate));

    mrcam::SpectrumAnalyser analyser (sampleRate);
    std::vector<float> block ((size_t) size);
    for (size_t k = 0; k < frames.size(); ++k)
    {
        // The window is centred on the frame's time, so for frame 0 its first half lies before the
        // audio. Samples outside the audio stay 0, and the lower bound on the end index leaves the
        // copy loop empty when the window lies wholly past the end.
        const auto first = (juce::int64) std::llround ((double) k * sampleRate / 30.0) - size / 2;
        const auto from = std::clamp (-first, (juce::int64) 0, (juce::int64) size);
        const auto to = std::clamp (count - first, from, (juce::int64) size);
        std::fill (block.begin(), block.end(), 0.0f);
        for (auto i = from; i < to; ++i)
            block[(size_t) i] = (left[first + i] + right[first + i]) * 0.5f;
        analyser.analyse (block.data(), frames[k].bands.data());
    }

    // The reference: the 98th percentile of every raw level.
    std::vector<float> raw;
    raw.reserve (frames.size() * bands);
    for (const auto& f : frames)
        raw.insert (raw.end(), f.bands.begin(), f.bands.end());
    const auto at = std::min ((size_t) (0.98 * (double) raw.size()), raw.size() - 1);
    // This reorders raw, which is only a copy; the frames keep their order. With 30 frames there
    // are 1440 levels and the reference is index 1411, so a few short peaks do not set the scale.
    std::nth_element (raw.begin(), raw.begin() + (std::ptrdiff_t) at, raw.end());
    // The top is held at 0 or above, so very quiet audio is not stretched to full height. Levels
    // 42 or more below the top become 0.
    const float top = std::max (raw[at], 0.0f), floor = top - 42.0f;

    // Bars rise fast and fall slowly.
    std::array<float, bands> state {};
    for (auto& f : frames)
        for (int j = 0; j < bands; ++j)
        {
            const float v = std::clamp ((f.bands[(size_t) j] - floor) / 42.0f, 0.0f, 1.0f);
            auto& s = state[(size_t) j];
            // Each value depends on the frame before, so the frames must be visited in time order.
            // A jump from 0 to 1 gives 0.65, then 0.88; a drop from 1 to 0 gives 0.82, then 0.67.
            s += (v - s) * (v > s ? 0.65f : 0.18f);
            f.bands[(size_t) j] = s;
        }
    return frames;
}
