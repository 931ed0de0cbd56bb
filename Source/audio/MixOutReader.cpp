/*
 * Resamples the ring's audio to the output device's rate while steering the amount still buffered
 * towards a target. Each call takes one snapshot of the writer's position, handles jumps and
 * starts, fixes a single speed for the block and then renders frame by frame. Position, gain and
 * learnt trim carry over between calls in the reader, so it needs a reset before use and a single
 * rendering thread.
 */
#include "audio/MixOutReader.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double maxTrim = 0.005;
// An error held at 1 (twice the target buffered) adds 0.016 a second, so the learnt trim reaches
// its limit of 0.005 after about 0.31 s.
constexpr double integralGain = 0.016; // per second, per target-size of error
} // namespace

void MixOutReader::reset (const MixOutRing& ring) noexcept
{
    playing = false;
    resyncPending = false;
    gain = 0.0f;
    trim = 0.0;
    readPos = (double) ring.framesWritten.load (std::memory_order_acquire);
}

void readMixOutRing (MixOutRing& ring, MixOutReader& reader, float* left, float* right, int n,
                     double deviceRate) noexcept
{
    if (left == nullptr || n <= 0)
        return;

    const auto written = (double) ring.framesWritten.load (std::memory_order_acquire);
    double avail = written - reader.readPos;

    if (ring.resync.exchange (0) != 0 && reader.playing)
        reader.resyncPending = true;

    const double sourceRate = ring.rate.load();
    const double targetMs = ring.targetFillMs.load();
    // For example, 20 ms at 48000 Hz gives a target of 960 frames.
    const double target = std::clamp ((std::isfinite (targetMs) ? targetMs : 20.0) * 0.001 * sourceRate, 0.0,
                                      (double) (MixOutRing::size / 4));

    // Lapped (the writer overwrote what was to be read) or behind the writer's start: start afresh.
    if (avail > (double) (MixOutRing::size - 8) || avail < 0.0)
    {
        reader.readPos = written - target;
        avail = target;
        reader.resyncPending = false;
        reader.gain = 0.0f;
    }

    if (reader.playing)
    {
        // With a target of 960, more than 3840 frames waiting calls for a jump; trimming away the
        // surplus at 0.5 % would take some 12 s at 48 kHz.
        if (avail > 4.0 * target)
            reader.resyncPending = true;
    }
    else if (avail >= target)
    {
        if (avail > 4.0 * target)
        {
            reader.readPos = written - target;
            avail = target;
        }
        reader.playing = true;
        reader.gain = 0.0f;
    }

    const double ratio = sourceRate > 8000.0 && deviceRate > 8000.0 ? sourceRate / deviceRate : 1.0;
    // Proportional trim, plus a slow integral part that learns the clock difference: the
    // proportional part alone would settle a writer 0.3 % fast at twice the target, and one 0.3 %
    // slow at an empty ring.
    const double error = (avail - target) / std::max (target, 1.0);
    // Learning pauses while a jump is pending, because that error is about to be removed and says
    // nothing about the clocks.
    if (reader.playing && ! reader.resyncPending && deviceRate > 0.0)
        reader.trim = std::clamp (reader.trim + integralGain * error * n / deviceRate, -maxTrim, maxTrim);
    const double drift = std::clamp (0.003 * error + reader.trim, -maxTrim, maxTrim);
    const double step = (1.0 + drift) * ratio;
    const float fadeStep = (float) (1.0 / std::max (deviceRate * 0.005, 1.0));
    // Source frames used up by a full fade, plus four for the cubic: 244 at equal rates of 48 kHz,
    // so the fade-out ends before the data does.
    const double fadeOutAt = step / fadeStep + 4.0;

    for (int k = 0; k < n; ++k)
    {
        float l = 0.0f, r = 0.0f;
        if (reader.playing)
        {
            if (reader.resyncPending || avail < fadeOutAt)
                reader.gain = std::max (reader.gain - fadeStep, 0.0f);
            else
                reader.gain = std::min (reader.gain + fadeStep, 1.0f);

            // Four frames in hand guarantee that the two samples after the read position have been
            // written.
            if (avail >= 4.0)
            {
                const double whole = std::floor (reader.readPos);
                const auto i = (int64_t) whole;
                const auto t = (float) (reader.readPos - whole);
                auto at = [] (const float* ch, int64_t index) { return MusicInputRing::loadSample (ch[index & MixOutRing::mask]); };
                auto cubic = [&] (const float* ch)
                {
                    const float p0 = at (ch, i - 1), p1 = at (ch, i), p2 = at (ch, i + 1), p3 = at (ch, i + 2);
                    return p1 + t * (0.5f * (p2 - p0)
                                     + t * (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3
                                            + t * (1.5f * (p1 - p2) + 0.5f * (p3 - p0))));
                };
                l = cubic (ring.left) * reader.gain;
                r = cubic (ring.right) * reader.gain;
                reader.readPos += step;
                avail -= step;
            }

            // The jump waits for zero gain; clearing the flag makes the next frames fade in from
            // the new position.
            if (reader.resyncPending && reader.gain <= 0.0f)
            {
                reader.readPos = written - target;
                reader.resyncPending = false;
                avail = target;
            }
            else if (avail < 4.0)
            {
                // Having run dry, the reader stays silent until a later call finds the whole
                // target buffered again.
                reader.playing = false;
                reader.gain = 0.0f;
                ring.underruns.fetch_add (1);
            }
        }
        left[k] = l;
        if (right != nullptr)
            right[k] = r;
    }

    ring.bufferedFrames.store ((int) avail);
    ring.readPosition.store ((int) ((int64_t) reader.readPos & MixOutRing::mask));
    ring.framesRendered.fetch_add (n);
}
