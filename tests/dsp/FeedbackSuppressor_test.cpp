/*
 * Checks how the suppressor filters with posted notches, what it stores of them, and how its sound
 * changes when it is switched. A posted set takes effect only once a later process call picks it
 * up, so the tests run at least one block between posting and reading states back. Gains are
 * measured by sending a sine through the bank and correlating a stretch of the output with that
 * frequency. Where a test goes on with the same bank, the next sine gets a sample offset, so that
 * the filter sees one unbroken tone.
 */
#include "dsp/FeedbackSuppressor.h"

#include <gtest/gtest.h>
#include <cmath>
#include <future>
#include <limits>
#include <thread>
#include <vector>

// Hands out a reference to the suppressor's own lock, so that a test can force the case where the
// mailbox is busy instead of waiting for it to happen.
struct FeedbackSuppressorTestAccess
{
    static juce::SpinLock& mailboxLock (FeedbackSuppressor& s) { return s.mailboxLock; }
};

namespace
{
using Notch = FeedbackSuppressor::NotchState;
constexpr double twoPi = 6.283185307179586;

// Depth is in dB, negative for a cut, and width in octaves. The record is filled by position, so
// the values must stay in the order of the fields of NotchState.
Notch notch (float hz, float depth, float width, bool active = true)
{
    return { hz, depth, width, 0, (std::uint8_t) (active ? 1 : 0) };
}

// A left-out notch is an empty record that is still posted: a set of one notch also empties slots
// 1 to 3.
FeedbackSuppressor::SavedNotches savedSet (Notch first, Notch second = {}, Notch third = {}, Notch fourth = {})
{
    return { first, second, third, fourth };
}

// A prepared suppressor in test mode, so that it only filters with the notches it is given.
struct Bank
{
    FeedbackSuppressor s;

    explicit Bank (double rate = 48000.0)
    {
        s.enabled = true;
        s.testMode = true;
        s.prepare (rate);
    }

    // Filters x in place, block by block, with a shorter last block: 4800 samples in blocks of 256
    // make 18 full blocks and one of 192. The block size must be above zero or the loop would not
    // advance.
    void run (std::vector<float>& x, int block = 256)
    {
        for (size_t pos = 0; pos < x.size(); pos += (size_t) block)
            s.process (x.data() + pos, (int) std::min<size_t> ((size_t) block, x.size() - pos));
    }

    FeedbackSuppressor::AllNotches notches() const
    {
        FeedbackSuppressor::AllNotches out;
        s.exportNotchStates (out);
        return out;
    }

    int activeCount() const
    {
        // Exporting returns the number of active slots, so the states written to out are dropped
        // here.
        FeedbackSuppressor::AllNotches out;
        return s.exportNotchStates (out);
    }
};

// The offset counts samples and continues the phase of an earlier sine: after 24000 samples,
// offset 24000 gives the next sample of the same tone.
std::vector<float> sine (double hz, double rate, int n, float amp = 0.25f, int offset = 0)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amp * (float) std::sin (twoPi * hz * (i + offset) / rate);
    return v;
}

// Amplitude of the hz component of x[from..to).
double toneAmplitude (const std::vector<float>& x, size_t from, size_t to, double hz, double rate)
{
    // Correlating with both sine and cosine makes the result independent of the phase shift the
    // filter adds. Over whole periods a tone of amplitude A sums to A times half the sample count,
    // hence the factor 2 over the count below. Ranges should span whole periods, such as 480
    // samples for 10 periods of 1000 Hz at 48 kHz.
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i)
    {
        const double ph = twoPi * hz * (double) i / rate;
        re += x[i] * std::sin (ph);
        im += x[i] * std::cos (ph);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) (to - from);
}

// Steady gain in dB the bank applies to a sine at probeHz.
double gainDb (Bank& bank, double probeHz, double seconds = 1.0)
{
    const double rate = bank.s.getSampleRate();
    const int n = (int) (rate * seconds);
    auto x = sine (probeHz, rate, n);
    bank.run (x);
    // Only the second half is measured, after the notch has glided in and the filter has settled.
    // The 0.25 below is the default amplitude of sine and has to change with it.
    const size_t from = (size_t) n / 2;
    return 20.0 * std::log10 (toneAmplitude (x, from, (size_t) n, probeHz, rate) / 0.25);
}
} // namespace

TEST (FeedbackSuppressor, SavedNotchCutsItsCentreByItsDepth)
{
    struct Case
    {
        double rate;
        Notch n;
        double probeHz, expectDb;
    };
    const Case cases[] = {
        { 48000, notch (1000, -12, 0.1f), 1000, -12 },
        { 48000, notch (1000, -12, 0.1f), 2000, 0 },
        { 48000, notch (1000, -12, 0.1f), 500, 0 },
        { 48000, notch (2500, -6, 0.05f), 2500, -6 },
        { 44100, notch (440, -18, 0.08f), 440, -18 },
        { 96000, notch (8000, -9, 0.1f), 8000, -9 },
        // Targets outside 20 Hz .. 0.45 x rate filter at the clamped frequency.
        { 48000, notch (30000, -12, 0.1f), 21600, -12 },
        { 48000, notch (5, -12, 0.1f), 20, -12 },
    };
    for (const auto& c : cases)
    {
        Bank bank (c.rate);
        bank.s.postSavedNotches (savedSet (c.n));
        // A narrow notch at 20 Hz settles slowly, so low probes run for 3 seconds, which leaves
        // 1.5 seconds or 30 periods to measure.
        EXPECT_NEAR (gainDb (bank, c.probeHz, c.probeHz < 100 ? 3.0 : 1.0), c.expectDb, 0.4)
            << c.n.hz << " Hz notch at " << c.rate << " probed at " << c.probeHz;
    }
}

TEST (FeedbackSuppressor, PostedNotchesAreClampedAndEmptyRecordsClearTheSlot)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        Notch posted;
        bool active;
        float depth, width;
    };
    // Depth is limited to -18 dB and width to 0.05 .. 0.1 octaves. A record counts as empty when
    // it is inactive, has a zero or NaN frequency, or has a depth that is not a cut; its depth
    // then reads 0 while its width is still taken over. A NaN width alone does not empty the slot.
    const Case cases[] = {
        { "in range", notch (1000, -6, 0.07f), true, -6, 0.07f },
        { "too deep and too wide", notch (1000, -24, 0.3f), true, -18, 0.1f },
        { "too narrow", notch (1000, -6, 0.01f), true, -6, 0.05f },
        { "inactive", notch (1000, -6, 0.07f, false), false, 0, 0.07f },
        { "no frequency", notch (0, -6, 0.07f), false, 0, 0.07f },
        { "no cut", notch (1000, 0, 0.07f), false, 0, 0.07f },
        { "boost", notch (1000, 3, 0.07f), false, 0, 0.07f },
        { "damaged depth", notch (1000, nan, 0.07f), false, 0, 0.07f },
        { "damaged frequency", notch (nan, -6, 0.07f), false, 0, 0.07f },
        { "damaged width", notch (1000, -6, nan), true, -6, 0.1f },
    };
    for (const auto& c : cases)
    {
        Bank bank;
        // Slot 0 first holds a notch at 700 Hz; an empty record keeps that centre.
        bank.s.postSavedNotches (savedSet (notch (700, -9, 0.1f)));
        // Running a silent block between the posts lets the suppressor take the first set.
        // Otherwise the second could replace it unseen, and slot 0 would have no 700 Hz centre to
        // keep.
        std::vector<float> block (64, 0.0f);
        bank.run (block);
        // The good notch in slot 1 shows that a bad record in slot 0 does not spoil the rest of
        // the set.
        bank.s.postSavedNotches (savedSet (c.posted, notch (3000, -3, 0.1f)));
        bank.run (block);

        const auto n = bank.notches();
        EXPECT_EQ (n[0].active != 0, c.active) << c.what;
        // The saved mark says that the slot belongs to the posted set, not that it holds a notch,
        // so it is 1 for emptied slots too.
        EXPECT_EQ (n[0].saved, 1) << c.what;
        EXPECT_FLOAT_EQ (n[0].depthDb, c.depth) << c.what;
        EXPECT_FLOAT_EQ (n[0].widthOct, c.width) << c.what;
        EXPECT_FLOAT_EQ (n[0].hz, c.active ? 1000.0f : 700.0f) << c.what;
        EXPECT_TRUE (n[1].active && n[1].hz == 3000.0f) << c.what;
        for (int i = 2; i < FeedbackSuppressor::numSlots; ++i)
            EXPECT_FALSE (n[(size_t) i].active) << c.what << " slot " << i;
        for (int i = 0; i < FeedbackSuppressor::numSlots; ++i)
            EXPECT_EQ (n[(size_t) i].saved, i < 4 ? 1 : 0) << c.what << " slot " << i;
    }
}

TEST (FeedbackSuppressor, EmptiedSavedSlotsGlideOutAndThenPassExactly)
{
    Bank bank;
    bank.s.postSavedNotches (savedSet (notch (1000, -18, 0.1f), notch (1500, -12, 0.1f)));
    EXPECT_LT (gainDb (bank, 1000, 0.5), -15.0);

    bank.s.postSavedNotches (savedSet ({}, {}, {}, {}));
    auto x = sine (1000, 48000, 4800, 0.25f, 24000);
    const auto in = x;
    bank.run (x);
    // The exported state turns inactive as soon as the post is taken, while the sound is still
    // gliding back.
    EXPECT_EQ (bank.activeCount(), 0);
    // Right after the post the cut is still there and glides back.
    EXPECT_LT (toneAmplitude (x, 0, 480, 1000, 48000), 0.2);
    EXPECT_NE (x[10], in[10]);

    // Once the smoothed cut is within 0.01 dB of zero the slots disengage: the bank is transparent.
    x = sine (1000, 48000, 48000, 0.25f, 28800);
    const auto later = x;
    bank.run (x);
    // By here the glide has had 0.6 seconds. The comparison is exact, so a filter left running at
    // almost no cut would fail through rounding alone.
    for (size_t i = 24000; i < x.size(); ++i)
        ASSERT_EQ (x[i], later[i]) << i;
}

TEST (FeedbackSuppressor, MailboxHeldByAnotherThreadIsAppliedAtALaterBlock)
{
    Bank bank;
    bank.s.postSavedNotches (savedSet (notch (1200, -9, 0.1f), notch (2400, -6, 0.1f)));

    // The first promise tells that the lock is really held before any block runs, the second lets
    // the holder go after the last of them.
    std::promise<void> locked, release;
    auto releaseSignal = release.get_future();
    std::thread holder ([&] {
        const juce::SpinLock::ScopedLockType hold (FeedbackSuppressorTestAccess::mailboxLock (bank.s));
        locked.set_value();
        releaseSignal.wait();
    });
    locked.get_future().wait();

    std::vector<float> block (128, 0.0f);
    // These calls must return without the lock. If process waited for it the test would hang,
    // because the release comes only after this loop.
    for (int i = 0; i < 3; ++i)
    {
        bank.run (block);
        EXPECT_EQ (bank.activeCount(), 0) << "block " << i;
    }
    release.set_value();
    // Joining guarantees that the lock has been given back; the signal alone only allows the
    // holder to do so.
    holder.join();

    bank.run (block);
    const auto n = bank.notches();
    EXPECT_EQ (bank.activeCount(), 2);
    EXPECT_FLOAT_EQ (n[0].hz, 1200.0f);
    EXPECT_FLOAT_EQ (n[0].depthDb, -9.0f);
    EXPECT_FLOAT_EQ (n[1].hz, 2400.0f);
}

TEST (FeedbackSuppressor, EnabledSwitchFadesOverTwentyMilliseconds)
{
    // Off from the start: nothing is touched.
    {
        // Not a Bank, because that switches the suppressor on; this one relies on being off by
        // default.
        FeedbackSuppressor s;
        s.prepare (48000);
        s.postSavedNotches (savedSet (notch (1000, -18, 0.1f)));
        auto x = sine (1000, 48000, 9600);
        const auto in = x;
        s.process (x.data(), (int) x.size());
        EXPECT_EQ (x, in);
        FeedbackSuppressor::AllNotches n;
        EXPECT_EQ (s.exportNotchStates (n), 1);   // the post is still taken
    }

    Bank bank;
    bank.s.postSavedNotches (savedSet (notch (1000, -18, 0.1f)));
    EXPECT_LT (gainDb (bank, 1000, 0.5), -15.0);

    // Off: a 20 ms fade (960 samples at 48 kHz) to the untouched input.
    bank.s.enabled = false;
    auto x = sine (1000, 48000, 4800, 0.25f, 24000);
    const auto in = x;
    // Blocks of 100 do not divide the 960 samples of the fade, so it has to carry on across calls
    // and end inside the tenth block.
    bank.run (x, 100);
    EXPECT_NE (x[500], in[500]);
    for (size_t i = 961; i < x.size(); ++i)
        ASSERT_EQ (x[i], in[i]) << i;

    // On again: fades back in from the untouched signal.
    bank.s.enabled = true;
    x = sine (1000, 48000, 9600, 0.25f, 28800);
    bank.run (x, 100);
    // The fade ends well before sample 4800, so the second half shows the settled cut. The limit
    // of -12 dB leaves 6 dB of room below the notch's full -18.
    EXPECT_LT (toneAmplitude (x, 4800, 9600, 1000, 48000), 0.25 * std::pow (10.0, -12.0 / 20.0));
}

TEST (FeedbackSuppressor, PrepareWithoutARateUses48k)
{
    for (double rate : { 0.0, -1.0 })
    {
        FeedbackSuppressor s;
        s.prepare (rate);
        EXPECT_EQ (s.getSampleRate(), 48000.0);
    }
}
