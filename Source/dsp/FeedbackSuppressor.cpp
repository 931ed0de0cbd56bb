/*
 * Cuts howling frequencies out of a mono signal with a chain of smoothed peaking filters, and
 * stores the filtered output for the spectrum analysis. Each process() call first takes over
 * posted notches and forget requests, then filters sample by sample, retunes the filters on a
 * fixed tick and runs the analysis steps as their sample counts come up. What changes while it
 * runs is kept in `state`, on the audio thread; requests arrive through an atomic flag and a
 * mailbox, and results leave through a snapshot. Until prepare() has sized the rings, process()
 * leaves the signal as it is.
 */
#include "dsp/FeedbackSuppressor.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

void FeedbackSuppressor::Slot::reset (bool isSaved) noexcept
{
    *this = Slot();
    saved = isSaved ? 1 : 0;
}

FeedbackSuppressor::FeedbackSuppressor()
{
    reset();
}

FeedbackSuppressor::~FeedbackSuppressor() = default;

void FeedbackSuppressor::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    binHz = (float) (sampleRate / fftSize);
    const double a = 0.02 * sampleRate;
    // A time constant of 20 ms, counted in ticks: at 48000 Hz a is 960 samples, so each tick
    // closes 1 - exp(-32/960), about 3.3 %, of the remaining distance. fadeStep makes a full fade
    // last 960 samples.
    smoothing = (float) (1.0 - std::exp (-(double) tickPeriod / a));
    fadeStep = (float) (1.0 / a);

    if (fft == nullptr)
        fft = std::make_unique<RealFft> (fftOrder);

    history.assign ((size_t) historySize, 0.0f);
    fftBuffer.assign ((size_t) fftSize * 2, 0.0f);
    spectrumDb.assign ((size_t) numBins, -200.0f);
    window1024.resize ((size_t) hopSize);
    for (int i = 0; i < hopSize; ++i)
        window1024[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / hopSize));
    referenceHistory.assign ((size_t) historySize, 0.0f);
    referenceMagnitude.assign ((size_t) numBins, 0.0f);
    window4096.resize ((size_t) fftSize);
    for (int i = 0; i < fftSize; ++i)
        window4096[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / fftSize));

    forgetLearnedRequest.store (false);
    reset();
}

void FeedbackSuppressor::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    std::fill (referenceHistory.begin(), referenceHistory.end(), 0.0f);
    state = {};
    for (int i = 0; i < numSavedSlots; ++i)
        state.slots[(size_t) i].saved = 1;
    state.fade = enabled ? 1.0f : 0.0f;
    refreshSnapshot();
}

void FeedbackSuppressor::process (float* samples, int numSamples) noexcept
{
    const mirel::dsp::FiniteBlockGuard guard (*this, samples, nullptr, numSamples);
    if (guard.skip)
        return;
    // Runs before the early return below, so requests are taken over and published even while the
    // suppressor is off.
    takeRequests();

    // After switching off, the filters keep running until the fade reaches 0; only then do blocks
    // pass untouched, and an analysis under way is dropped.
    if (! enabled && state.fade <= 0.0f)
    {
        state.fade = 0.0f;
        state.analysisStep = 0;
        return;
    }
    if (samples == nullptr || numSamples <= 0 || history.empty())
        return;

    juce::ScopedNoDenormals noDenormals;

    for (int n = 0; n < numSamples; ++n)
    {
        if (--state.tickCountdown <= 0)
        {
            state.tickCountdown = tickPeriod;
            updateCoefficients();
        }

        const float x = samples[n];
        float y = x;
        // The cuts are in series, each filtering the output of the one before. A band is a
        // state-variable filter with trapezoidal integrators (states ic1 and ic2); adding m1 times
        // its band-pass to its input makes the cut.
        for (auto& s : state.slots)
        {
            if (! s.engaged)
                continue;
            const float d = y - s.ic2;
            const float bp = s.a1 * s.ic1 + s.a2 * d;
            const float lp = s.ic2 + s.a2 * s.ic1 + s.a3 * d;
            s.ic1 = 2.0f * bp - s.ic1;
            s.ic2 = 2.0f * lp - s.ic2;
            y += s.m1 * bp;
        }

        state.fade = enabled ? std::min (state.fade + fadeStep, 1.0f) : std::max (state.fade - fadeStep, 0.0f);
        if (state.fade < 1.0f)
            y = x + (y - x) * state.fade;

        samples[n] = y;
        history[(size_t) state.historyWrite] = y;
        ++state.sampleCount;
        ++state.hopCounter;
        state.historyWrite = (state.historyWrite + 1) & (historySize - 1);

        if (state.hopCounter >= hopSize)
        {
            state.hopCounter = 0;
            if (enabled)
                startAnalysis();
        }
        else if (state.analysisStep != 0 && state.hopCounter == state.analysisStep * analysisStepSpacing)
        {
            if (state.analysisStep == 1)
            {
                transformReference();
                state.analysisStep = 2;
            }
            else
                finishAnalysis();
        }
    }
}

void FeedbackSuppressor::pushReference (const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0 || referenceHistory.empty())
        return;
    for (int n = 0; n < numSamples; ++n)
    {
        const float r = right != nullptr ? right[n] : left[n];
        referenceHistory[(size_t) state.referenceWrite] = 0.5f * (left[n] + r);
        state.referenceWrite = (state.referenceWrite + 1) & (historySize - 1);
    }
    // Stamps the reference with the output's sample count. process() has to advance that count
    // first, or the stamp lies one block behind.
    state.referenceWrittenAt = state.sampleCount;
}

void FeedbackSuppressor::updateCoefficients() noexcept
{
    const float maxHz = (float) (0.45 * sampleRate);
    for (auto& s : state.slots)
    {
        if (! s.engaged)
            continue;

        // A slot that is engaged but no longer active heads for 0 dB, so a dropped notch fades out
        // without a click.
        const float target = s.active ? s.depthDb : 0.0f;
        s.smoothDepthDb += (target - s.smoothDepthDb) * smoothing;
        if (s.hz > 0.0f)
            s.smoothLog2Hz += (std::log2 (s.hz) - s.smoothLog2Hz) * smoothing;
        s.smoothLog2Width += (std::log2 (std::max (s.widthOct, 0.05f)) - s.smoothLog2Width) * smoothing;

        if (! s.active && std::abs (s.smoothDepthDb) < 0.01f)
        {
            // Under 0.01 dB the filter can leave the chain unheard. Its states are cleared so that
            // a later notch does not start with old signal in it.
            s.engaged = 0;
            s.smoothDepthDb = 0.0f;
            s.ic1 = s.ic2 = 0.0f;
            continue;
        }

        if (s.smoothLog2Hz == s.coeffLog2Hz && s.smoothDepthDb == s.coeffDepthDb && s.smoothLog2Width == s.coeffLog2Width)
            continue;
        s.coeffLog2Hz = s.smoothLog2Hz;
        s.coeffDepthDb = s.smoothDepthDb;
        s.coeffLog2Width = s.smoothLog2Width;

        const double f = juce::jlimit (20.0, (double) maxHz, std::exp2 ((double) s.smoothLog2Hz));
        const double octaves = std::exp2 ((double) s.smoothLog2Width);
        const double r = std::exp2 (octaves);
        const double gainA = std::pow (10.0, (double) s.smoothDepthDb / 40.0);
        const double g = std::tan (pi * f / sampleRate);
        // (r - 1) / sqrt(r) is 1/Q for a width in octaves: 0.1 octave gives about 0.0693, a Q of
        // about 14.4. At the centre the band-pass has a gain of 1/k, so the whole filter has 1 +
        // m1/k = gainA squared; for -18 dB gainA is 0.355 and the result 0.126.
        const double k = (r - 1.0) / (std::sqrt (r) * gainA);
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        s.a1 = (float) a1;
        s.a2 = (float) a2;
        s.a3 = (float) a3;
        s.m1 = (float) (k * (gainA * gainA - 1.0));
    }
}

void FeedbackSuppressor::takeRequests() noexcept
{
    const bool forget = forgetLearnedRequest.exchange (false);
    if (forget)
    {
        // engaged stays set, so the learned notches fade out in updateCoefficients(). The trackers
        // are cleared as well, so tracking starts afresh.
        for (int i = numSavedSlots; i < numSlots; ++i)
        {
            state.slots[(size_t) i].active = 0;
            state.slots[(size_t) i].depthDb = 0.0f;
        }
        state.trackers = {};
    }

    // If the message thread holds the lock, the flag stays set and the mailbox is tried again at
    // the next block.
    if (mailboxPending.load (std::memory_order_acquire) && mailboxLock.tryEnter())
    {
        for (int k = 0; k < numSavedSlots; ++k)
        {
            auto& slot = state.slots[(size_t) k];
            NotchState e = mailbox[(size_t) k];
            e.saved = 1;

            // Non-finite values (a damaged saved state) count as an empty record.
            const bool valid = e.active && std::isfinite (e.hz) && e.hz > 0.0f
                               && std::isfinite (e.depthDb) && e.depthDb < 0.0f;
            if (valid)
            {
                e.depthDb = juce::jlimit (maxDepthDb, 0.0f, e.depthDb);
            }
            else
            {
                // An emptied slot keeps its old frequency, so its cut fades out in place.
                e.hz = slot.hz;
                e.active = 0;
                e.depthDb = 0.0f;
            }
            e.widthOct = std::isfinite (e.widthOct) ? juce::jlimit (0.05f, 0.1f, e.widthOct) : 0.1f;

            // A slot that cuts by less than 0.5 dB jumps to the new frequency and width, others
            // glide there. The depth is never jumped, so a new notch fades in.
            if (valid && (! slot.engaged || std::abs (slot.smoothDepthDb) < 0.5f))
            {
                slot.smoothLog2Hz = std::log2 (e.hz);
                slot.smoothLog2Width = std::log2 (e.widthOct);
            }

            slot.hz = e.hz;
            slot.depthDb = e.depthDb;
            slot.widthOct = e.widthOct;
            slot.saved = e.saved;
            slot.active = e.active;
            if (valid)
                slot.engaged = 1;
        }
        // Cleared while the lock is still held: a later post has to wait for the lock and then
        // sets the flag again, so it is not lost.
        mailboxPending.store (false, std::memory_order_release);
        refreshSnapshot();
        mailboxLock.exit();
    }

    if (forget)
        refreshSnapshot();
}

void FeedbackSuppressor::postSavedNotches (const SavedNotches& notches)
{
    const juce::SpinLock::ScopedLockType lock (mailboxLock);
    mailbox = notches;
    mailboxPending.store (true, std::memory_order_release);
}

void FeedbackSuppressor::refreshSnapshot() noexcept
{
    const auto seq = snapshotSequence.load (std::memory_order_relaxed);
    // An odd number marks a rewrite in progress, and the fence keeps the new values from being
    // seen without it. The scheme allows one writer at a time.
    snapshotSequence.store (seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    for (int i = 0; i < numSlots; ++i)
    {
        const auto& s = state.slots[(size_t) i];
        auto& e = snapshot[(size_t) i];
        e.hz.store (s.hz, std::memory_order_relaxed);
        e.depthDb.store (s.depthDb, std::memory_order_relaxed);
        e.widthOct.store (s.widthOct, std::memory_order_relaxed);
        e.flags.store ((s.active ? 1 : 0) | (i < numSavedSlots ? 2 : 0), std::memory_order_relaxed);
    }
    snapshotSequence.store (seq + 2, std::memory_order_release);
}

int FeedbackSuppressor::exportNotchStates (AllNotches& out) const noexcept
{
    // Retries while the audio thread is rewriting; after a few tries a mixed copy is
    // still a set of valid notches.
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto before = snapshotSequence.load (std::memory_order_acquire);
        for (int i = 0; i < numSlots; ++i)
        {
            const auto& e = snapshot[(size_t) i];
            const int flags = e.flags.load (std::memory_order_relaxed);
            out[(size_t) i] = { e.hz.load (std::memory_order_relaxed), e.depthDb.load (std::memory_order_relaxed),
                                e.widthOct.load (std::memory_order_relaxed), (std::uint8_t) ((flags & 2) ? 1 : 0),
                                (std::uint8_t) ((flags & 1) ? 1 : 0) };
        }
        std::atomic_thread_fence (std::memory_order_acquire);
        // The copy is whole only if the number was even before it and is unchanged after it; the
        // fence keeps the reads from moving past this second load.
        if ((before & 1u) == 0 && snapshotSequence.load (std::memory_order_relaxed) == before)
            break;
        juce::Thread::yield();
    }

    int active = 0;
    for (const auto& n : out)
        active += n.active ? 1 : 0;
    return active;
}
