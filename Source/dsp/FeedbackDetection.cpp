// Howl detection of FeedbackSuppressor: every 1024 output samples the spectrum of the last
// 4096 is searched for narrow peaks (in three steps over the following samples), which are followed over analyses and turned into
// learned notches when they behave like feedback.
#include "dsp/FeedbackSuppressor.h"
#include "dsp/FastDecibels.h"

#include <algorithm>
#include <cmath>

namespace
{
// An analysis freezes the ring positions, turns the output into a dB spectrum, transforms the
// music when there is some, then runs detection in one go. Spectrum peaks become candidates,
// candidates feed trackers that live from one analysis to the next, and trackers whose levels
// behave like a howl change a notch slot. The spectrum finds where a peak is, while Goertzel
// levels over single hops tell how fast it grows. Both transforms share fftBuffer, so each result
// has to be taken out before the next one starts. Within detection the trackers are aged first,
// then matched, measured and judged.
constexpr double pi = 3.14159265358979323846;

// Largest of the three bins around i, the lower one taken as at least -200.
float peakAround (const float* spectrum, int i) noexcept
{
    // Needs i - 1 and i + 1 inside the array; the callers check their bin before they ask.
    return std::max ({ std::max (spectrum[i - 1], -200.0f), spectrum[i], spectrum[i + 1] });
}

int countBits (std::uint8_t v) noexcept
{
    int n = 0;
    // Each pass clears the lowest set bit, so 0b1011 takes three passes and gives 3.
    for (; v != 0; v &= (std::uint8_t) (v - 1))
        ++n;
    return n;
}

void ageSeries (float (&series)[8]) noexcept
{
    // Runs from the old end so that each value is read before it is overwritten. Entry 0 keeps the
    // previous level until measureTrackers stores the new one.
    for (int j = 7; j > 0; --j)
        series[j] = series[j - 1];
}
} // namespace

// v - x falls as x rises, so v - median < height holds exactly when the median is among the
// values x with v - x < height, which are the largest ones: when at least 10 of the 20 are.
bool mirel::dsp::withinOfLocalFloor (const float* spectrum, int k, float v, float height) noexcept
{
    int close = 0;
    // Distances 1 and 2 are left out because the peak's own skirt lies there. The caller must keep
    // k - 12 and k + 12 inside the array.
    for (int d = 3; d <= 12; ++d)
        close += (v - spectrum[k - d] < height ? 1 : 0) + (v - spectrum[k + d] < height ? 1 : 0);
    return close >= 10;
}

namespace
{
// The small addend keeps the argument positive for fastLog10 and sets the floor: magnitude 0 gives
// -200 dB, magnitude 1024 gives 0 dB.
float levelDb (float magnitude) noexcept { return 20.0f * mirel::dsp::fastLog10 (magnitude / 1024.0f + 1.0e-10f); }
} // namespace

// The magnitudes of the windowed ring, in fftBuffer's first numBins values.
void FeedbackSuppressor::transformRing (const std::vector<float>& ring, int writeIndex) noexcept
{
    float* buf = fftBuffer.data();
    // writeIndex is one past the newest sample, so the window ends at writeIndex - 1. start may be
    // negative; the mask wraps it, -1 becoming historySize - 1, which works only while historySize
    // is a power of two.
    const int start = writeIndex - fftSize;
    for (int i = 0; i < fftSize; ++i)
        buf[i] = ring[(size_t) ((start + i) & (historySize - 1))] * window4096[(size_t) i];
    // The JUCE transform works in place on twice fftSize floats, so the upper half has to exist
    // and is cleared of the previous result.
    std::fill (buf + fftSize, buf + 2 * fftSize, 0.0f);
    fft->performFrequencyOnlyForwardTransform (buf, true);
}

void FeedbackSuppressor::computeSpectrum (const std::vector<float>& ring, int writeIndex, std::vector<float>& outDb) noexcept
{
    transformRing (ring, writeIndex);
    for (int k = 0; k < numBins; ++k)
        outDb[(size_t) k] = levelDb (fftBuffer[(size_t) k]);
}

// The music's levels at bins k - 12 .. k + 12 into around[0 .. 24]; only the levels asked for
// are taken.
void FeedbackSuppressor::referenceLevelsAround (int k, float (&around)[25]) noexcept
{
    // Covers the case where the second step has not run yet. Without a valid reference
    // transformReference does nothing and the magnitudes would be stale, so call this only when
    // the reference is valid.
    if (! referenceTransformed)
        transformReference();
    for (int j = 0; j < 25; ++j)
        around[j] = levelDb (referenceMagnitude[(size_t) (k - 12 + j)]);
}

namespace
{
float goertzelPowerDb (double s1, double s2, double c) noexcept
{
    // Squared magnitude from the last two states of the recurrence. Rounding can push it slightly
    // below zero, hence the clamp; the addend then sets a floor of -200 dB, and a power of 65536
    // reads 0 dB.
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return (float) (10.0 * std::log10 (std::max (power, 0.0) / 65536.0 + 1.0e-20));
}

// Multiples of a high peak can leave this range: the third harmonic of bin 700 is 2100 and reads
// -200 dB, so it cannot pass for a rising harmonic. A NaN bin fails as well.
bool goertzelInRange (float bin) noexcept { return bin >= 2.0f && bin <= 2046.0f; }
} // namespace

float FeedbackSuppressor::goertzelDb (const std::vector<float>& ring, int writeIndex, float bin, int block) const noexcept
{
    if (! goertzelInRange (bin))
        return -200.0f;

    // bin counts in steps of the long transform and may be fractional, although the block is just
    // one hop long.
    const double c = 2.0 * std::cos (2.0 * pi * (double) bin / fftSize);
    // Block 0 is the newest hop and higher blocks lie further back: block 3 starts four hops
    // before writeIndex.
    const int start = writeIndex - hopSize * (block + 1);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < hopSize; ++i)
    {
        const double x = (double) ring[(size_t) ((start + i) & (historySize - 1))] * (double) window1024[(size_t) i];
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return goertzelPowerDb (s1, s2, c);
}

// Four levels over the same block in one pass; each recurrence is the same as goertzelDb's.
void FeedbackSuppressor::goertzelDb4 (const std::vector<float>& ring, int writeIndex, const float (&bins)[4], int block,
                                      float (&outDb)[4]) const noexcept
{
    double c[4], s1[4] = {}, s2[4] = {};
    for (int j = 0; j < 4; ++j)
        c[j] = 2.0 * std::cos (2.0 * pi * (double) bins[j] / fftSize);

    const int start = writeIndex - hopSize * (block + 1);
    for (int i = 0; i < hopSize; ++i)
    {
        const double x = (double) ring[(size_t) ((start + i) & (historySize - 1))] * (double) window1024[(size_t) i];
        for (int j = 0; j < 4; ++j)
        {
            const double s0 = x + c[j] * s1[j] - s2[j];
            s2[j] = s1[j];
            s1[j] = s0;
        }
    }
    for (int j = 0; j < 4; ++j)
        outDb[j] = goertzelInRange (bins[j]) ? goertzelPowerDb (s1[j], s2[j], c[j]) : -200.0f;
}

void FeedbackSuppressor::startTracker (Tracker& t, float bin, bool referenceValid) const noexcept
{
    t.reset();
    t.anchorBin = bin;
    t.active = 1;

    const float bins[4] = { bin, 2.0f * bin, 3.0f * bin, 0.5f * bin };
    float* const series[4] = { t.level, t.level2x, t.level3x, t.levelHalf };
    for (int a = 0; a < 4; ++a)
    {
        float db[4];
        // Block a becomes history entry a. A new tracker thus starts with four measured hops and
        // its growth can be judged without waiting for more analyses.
        goertzelDb4 (history, state.analysisWrite, bins, a, db);
        for (int j = 0; j < 4; ++j)
            series[j][a] = db[j];
        if (referenceValid)
            t.levelMusic[a] = goertzelDb (referenceHistory, state.analysisReferenceWrite, bin, a);
    }
    // The oldest measured block stands for the older history.
    for (float* s : { t.level, t.level2x, t.level3x, t.levelHalf, t.levelMusic })
        std::fill (s + 4, s + 8, s[3]);
    // -200 lies below the -100 dB that decideFeedback asks of a series, so absent music cannot
    // veto a detection.
    if (! referenceValid)
        std::fill (std::begin (t.levelMusic), std::end (t.levelMusic), -200.0f);
}

// The hop's first step: where the rings stand, and the spectrum of the output.
void FeedbackSuppressor::startAnalysis() noexcept
{
    if (fft == nullptr)
        return;

    // The rings keep filling while the later steps wait. These copies make all three steps look at
    // the same stretch of samples.
    state.analysisWrite = state.historyWrite;
    state.analysisReferenceWrite = state.referenceWrite;
    state.analysisSampleCount = state.sampleCount;
    // The music counts while its last write is less than fftSize samples old: 4095 samples ago is
    // valid, 4096 is not.
    state.analysisReferenceValid = state.referenceWrittenAt >= 0 && state.sampleCount - state.referenceWrittenAt < fftSize;
    referenceTransformed = false;
    computeSpectrum (history, state.analysisWrite, spectrumDb);
    state.analysisStep = 1;
}

// The second: the music's spectrum, when there is music to compare with.
void FeedbackSuppressor::transformReference() noexcept
{
    if (state.analysisReferenceValid && ! referenceTransformed)
    {
        transformRing (referenceHistory, state.analysisReferenceWrite);
        // The magnitudes are copied out because fftBuffer is reused by the next transform; dB
        // values are taken later, for the bins that need them.
        std::copy (fftBuffer.begin(), fftBuffer.begin() + numBins, referenceMagnitude.begin());
        referenceTransformed = true;
    }
}

// The last: peaks, trackers and notches.
void FeedbackSuppressor::finishAnalysis() noexcept
{
    state.analysisStep = 0;
    const bool referenceValid = state.analysisReferenceValid;

    // A keener setting accepts less prominent peaks that held for fewer frames.
    const float sens = std::isfinite (sensitivity) ? juce::jlimit (0.0f, 1.0f, sensitivity) : 0.5f;
    const float prominence = 20.0f - 10.0f * sens;
    const int persistence = (int) std::nearbyint (6.0f - 2.0f * sens);

    Candidate candidates[numTrackers];
    const int numCandidates = findCandidates (candidates, prominence, referenceValid);
    ageTrackers();
    matchCandidates (candidates, numCandidates, referenceValid);
    measureTrackers (referenceValid);
    decideFeedback (persistence);
    releaseUnusedNotches();
    refreshSnapshot();
}

// The strongest prominent peaks between 120 Hz and 12 kHz, each marked when it looks like a
// harmonic of another peak or is present in the music.
int FeedbackSuppressor::findCandidates (Candidate (&candidates)[numTrackers], float prominence,
                                        bool referenceValid) noexcept
{
    // Bin 13 is the least that keeps the floor search clear of the array's start. At 48 kHz a bin
    // is about 11.7 Hz, so 120 Hz would be bin 11 and the search really starts near 152 Hz.
    const int lowBin = std::max (13, (int) std::ceil (120.0f / binHz));
    const int highBin = std::min (2034, (int) (12000.0f / binHz));
    const float* sp = spectrumDb.data();
    int numCandidates = 0;

    for (int k = lowBin; k <= highBin; ++k)
    {
        const float v = sp[k];
        // Strict on the lower side and loose on the upper, so a top of two equal bins counts once,
        // at the lower one. The negated form also drops a NaN level.
        if (! (v >= -60.0f && sp[k - 1] < v && sp[k + 1] <= v))
            continue;
        if (mirel::dsp::withinOfLocalFloor (sp, k, v, prominence))
            continue;

        // Vertex of the parabola through the three levels. With -36, -30 and -32 dB, den is -8 and
        // delta is -2 / -8 = 0.25, a quarter bin above k.
        const float den = sp[k - 1] - 2.0f * v + sp[k + 1];
        const float delta = std::abs (den) > 1.0e-6f ? juce::jlimit (-0.5f, 0.5f, (sp[k - 1] - sp[k + 1]) * 0.5f / den) : 0.0f;
        const float bin = (float) k + delta;

        bool harmonic = false;
        for (int h = 2; h <= 3 && ! harmonic; ++h)
        {
            const int i = (int) std::lround (h * bin);
            if (i + 2 >= numBins)
                break;
            // An overtone less than 20 dB below the peak suggests a voiced or played note rather
            // than a lone howl.
            if (v - peakAround (sp, i) < 20.0f)
                harmonic = true;
        }
        for (int d = 2; d <= 3 && ! harmonic; ++d)
        {
            const int i = (int) std::lround (bin / d);
            if (i < 13)
                break;
            const float m = peakAround (sp, i);
            // The lower peak must also stand 10 dB above its own surroundings, or broad
            // low-frequency energy would mark the candidate as its overtone.
            if (m >= v - 10.0f && ! mirel::dsp::withinOfLocalFloor (sp, i, m, 10.0f))
                harmonic = true;
        }

        bool music = false;
        if (referenceValid)
        {
            float ref[25];
            referenceLevelsAround (k, ref);
            // Index 12 of ref is bin k, so the floor search around it reads exactly entries 0 to
            // 24.
            const float m = peakAround (ref, 12);
            music = m >= -80.0f && ! mirel::dsp::withinOfLocalFloor (ref, 12, m, 10.0f);
        }

        const Candidate c { bin, v, music, harmonic };
        if (numCandidates < numTrackers)
        {
            candidates[numCandidates++] = c;
            continue;
        }
        // With the list full, a harmonic ranks 20 dB lower: one at -20 dB gives way to a plain
        // peak at -35 dB. On a tie the entry already held stays.
        const auto effective = [] (const Candidate& x) { return x.levelDb - (x.harmonicHere ? 20.0f : 0.0f); };
        int weakest = 0;
        for (int j = 1; j < numCandidates; ++j)
            if (effective (candidates[j]) < effective (candidates[weakest]))
                weakest = j;
        if (effective (c) > effective (candidates[weakest]))
            candidates[weakest] = c;
    }

    return numCandidates;
}

void FeedbackSuppressor::ageTrackers() noexcept
{
    for (auto& t : state.trackers)
    {
        if (! t.active)
            continue;
        // One bit per analysis, newest lowest, seven kept: a peak seen each time reads 127. Bit 0
        // is now clear until matchCandidates sets it, and after seven misses in a row nothing is
        // left.
        t.hits = (std::uint8_t) ((t.hits & 63) << 1);
        ageSeries (t.level);
        ageSeries (t.level2x);
        ageSeries (t.level3x);
        ageSeries (t.levelHalf);
        ageSeries (t.levelMusic);
        ++t.framesSinceAction;
        t.musicHere = t.harmonicHere = 0;
    }

}

// Each candidate moves the nearest tracker within 1.5 bins; unmatched ones start new trackers.
void FeedbackSuppressor::matchCandidates (const Candidate* candidates, int numCandidates, bool referenceValid) noexcept
{
    for (int c = 0; c < numCandidates; ++c)
    {
        const auto& cand = candidates[c];
        Tracker* match = nullptr;
        // Starts at the largest distance allowed and shrinks to the nearest tracker found so far.
        float bestDistance = 1.5f;
        for (auto& t : state.trackers)
        {
            if (! t.active)
                continue;
            const float dist = std::abs (t.bin - cand.bin);
            if (dist <= bestDistance)
            {
                bestDistance = dist;
                match = &t;
            }
        }
        if (match == nullptr)
        {
            for (auto& t : state.trackers)
                if (! t.active)
                {
                    startTracker (t, cand.bin, referenceValid);
                    match = &t;
                    break;
                }
        }
        // With all trackers in use the candidate is dropped; if it is still there at the next
        // analysis it gets another chance.
        if (match == nullptr)
            continue;
        match->bin = cand.bin;
        match->hits = (std::uint8_t) (match->hits | 1);
        match->musicHere = cand.musicHere ? 1 : 0;
        match->harmonicHere = cand.harmonicHere ? 1 : 0;
    }

}

// The current levels of each tracked peak, its harmonics, its half and the music at its bin;
// trackers that missed every recent frame end.
void FeedbackSuppressor::measureTrackers (bool referenceValid) noexcept
{
    int measured[numTrackers];
    int numMeasured = 0;
    for (int i = 0; i < numTrackers; ++i)
    {
        auto& t = state.trackers[(size_t) i];
        if (! t.active)
            continue;
        if (t.hits == 0)
        {
            t.active = 0;
            continue;
        }
        // A tracker missed in this analysis is still measured, at its last known bin, so its
        // series have no gaps.
        const float bins[4] = { t.bin, 2.0f * t.bin, 3.0f * t.bin, 0.5f * t.bin };
        float db[4];
        goertzelDb4 (history, state.analysisWrite, bins, 0, db);
        t.level[0] = db[0];
        t.level2x[0] = db[1];
        t.level3x[0] = db[2];
        t.levelHalf[0] = db[3];
        t.levelMusic[0] = -200.0f;
        measured[numMeasured++] = i;
    }
    // The music levels of up to four trackers share one pass over the reference.
    for (int g = 0; referenceValid && g < numMeasured; g += 4)
    {
        // Six trackers take two passes, of four and two; the unused places keep bin 0 and are not
        // read back.
        float bins[4] = { 0, 0, 0, 0 }, db[4];
        const int n = std::min (4, numMeasured - g);
        for (int j = 0; j < n; ++j)
            bins[j] = state.trackers[(size_t) measured[g + j]].bin;
        goertzelDb4 (referenceHistory, state.analysisReferenceWrite, bins, 0, db);
        for (int j = 0; j < n; ++j)
            state.trackers[(size_t) measured[g + j]].levelMusic[0] = db[j];
    }
    for (int j = 0; j < numMeasured; ++j)
    {
        auto& t = state.trackers[(size_t) measured[j]];
        // A peak that wanders more than a bin from its anchor, as a gliding voice does, loses its
        // past hits and must prove its persistence anew. Its level series stay as they are.
        if (std::abs (t.bin - t.anchorBin) > 1.0f)
        {
            t.anchorBin = t.bin;
            t.hits = (std::uint8_t) (t.hits & 1);
        }
    }

}

// A peak that grows (fast, or steadily over eight frames) while its harmonics, its half and the
// music do not is feedback; so is one that persists without looking like the voice or the music.
void FeedbackSuppressor::decideFeedback (int persistence) noexcept
{
    for (auto& t : state.trackers)
    {
        // Needs a hit in this very analysis, and leaves one analysis out after an action so that
        // the notch can show an effect.
        if (! t.active || (t.hits & 1) == 0 || t.framesSinceAction < 2)
            continue;

        const float* L = t.level;
        const float d10 = L[0] - L[1], d21 = L[1] - L[2], d32 = L[2] - L[3];
        const bool growing = d10 >= 2.0f && d21 >= 2.0f && d32 >= 2.0f;
        const int hitCount = countBits (t.hits);

        bool steady = false;
        // The slow case: at least 6 hits of 7 and 6 dB gained over seven hops, with no single step
        // falling by more than 0.5 dB.
        if (! growing && hitCount >= 6 && L[0] - L[7] >= 6.0f)
        {
            steady = true;
            for (int j = 0; j < 7; ++j)
                if (L[j] - L[j + 1] < -0.5f)
                    steady = false;
        }

        bool isolated = false;
        if (growing || steady)
        {
            const int span = growing ? 3 : 7;
            const float rise = L[0] - L[span];
            isolated = true;
            for (const float* series : { t.level2x, t.level3x, t.levelHalf, t.levelMusic })
                if (series[0] > -100.0f && series[0] - series[span] >= 0.5f * rise)
                {
                    isolated = false;
                    break;
                }
        }

        const float hz = t.bin * binHz;
        if (! isolated)
        {
            // Without isolated growth the peak must have lasted, must not have dropped more than 1
            // dB in four hops and must carry neither mark. Isolated growth skips these tests and
            // the pitch test below.
            if (t.framesSinceAction < 3 || hitCount < persistence || L[0] < L[4] - 1.0f || t.harmonicHere || t.musicHere)
                continue;
            if (voicePitchValid && voicePitchHz > 50.0f)
            {
                const long n = std::lround (hz / voicePitchHz);
                // Within 25 cents of a multiple of the voice pitch it is taken for an overtone:
                // 1010 Hz over a 200 Hz voice gives n = 5 and about 17 cents. The n >= 1 test
                // comes first to avoid dividing by zero.
                if (n >= 1 && std::abs (1200.0f * std::log2 (hz / (voicePitchHz * (float) n))) < 25.0f)
                    continue;
            }
        }

        int severity = 0;
        if (growing)
        {
            // The slowest of the three steps decides, so one sudden jump does not raise the
            // severity.
            const float m = std::min ({ d10, d21, d32 });
            severity = m >= 4.0f ? 2 : (m >= 3.0f ? 1 : 0);
        }

        act (hz, severity);
        t.framesSinceAction = 0;
    }

}

// Learned notches not needed for a minute fade out.
void FeedbackSuppressor::releaseUnusedNotches() noexcept
{
    // 0.2 dB per second, given out per analysis. A 6 dB notch needs about half a minute to fade
    // after its idle minute; saved slots are not touched.
    const float recovery = (float) (0.2 * hopSize / sampleRate);
    for (int i = numSavedSlots; i < numSlots; ++i)
    {
        auto& s = state.slots[(size_t) i];
        if (! s.active || (double) (state.analysisSampleCount - s.lastActionSample) / sampleRate <= 60.0)
            continue;
        s.depthDb = std::min (s.depthDb + recovery, 0.0f);
        if (s.depthDb >= -0.05f)
        {
            s.active = 0;
            s.depthDb = 0.0f;
        }
    }

}

void FeedbackSuppressor::act (float hz, int severity) noexcept
{
    // Published before the test mode check, so detections are reported there too while the notches
    // stay unchanged.
    detectionCount.fetch_add (1);
    lastDetectedHz.store (hz);
    detectedFlag.store (true);
    if (testMode)
        return;

    for (int i = 0; i < numSlots; ++i)
    {
        auto& s = state.slots[(size_t) i];
        if (! s.active || s.hz <= 0.0f)
            continue;
        const float distance = std::abs (std::log2 (hz / s.hz));
        if (distance >= 1.0f / 12.0f)
            continue;
        // This notch is already deep and well centred, so deepening it would gain little; the
        // search goes on and may end in a new notch beside it.
        if (s.depthDb <= -17.9f && distance <= 0.25f * s.widthOct)
            continue;

        // 3, 6 or 9 dB deeper by severity, down to maxDepthDb: -6 dB at severity 1 becomes -12 dB.
        // The notch narrows by 15 % each time, and a saved one keeps its frequency.
        s.depthDb = std::max (s.depthDb - 3.0f * (float) (severity + 1), maxDepthDb);
        s.widthOct = std::max (0.85f * s.widthOct, 0.05f);
        if (! s.saved)
            s.hz = hz;
        s.lastActionSample = state.analysisSampleCount;
        return;
    }

    // Order of choice: a slot neither active nor engaged, then one merely inactive, and last the
    // learned notch with the least cut, whose loss matters least.
    int chosen = -1;
    for (int i = numSavedSlots; i < numSlots && chosen < 0; ++i)
        if (! state.slots[(size_t) i].active && ! state.slots[(size_t) i].engaged)
            chosen = i;
    for (int i = numSavedSlots; i < numSlots && chosen < 0; ++i)
        if (! state.slots[(size_t) i].active)
            chosen = i;
    if (chosen < 0)
    {
        chosen = numSavedSlots;
        for (int i = numSavedSlots + 1; i < numSlots; ++i)
            if (state.slots[(size_t) i].depthDb > state.slots[(size_t) chosen].depthDb)
                chosen = i;
    }

    auto& s = state.slots[(size_t) chosen];
    // When the slot is not cutting noticeably, the smoothed values jump to the new place and start
    // from 0 dB. Otherwise they keep the old notch's values and just the targets below change,
    // which avoids a jump in a filter that is in use.
    if (! s.engaged || std::abs (s.smoothDepthDb) < 0.5f)
    {
        s.smoothLog2Hz = std::log2 (hz);
        s.smoothLog2Width = std::log2 (0.1f);
        s.smoothDepthDb = 0.0f;
        s.ic1 = s.ic2 = 0.0f;
    }
    s.hz = hz;
    s.depthDb = -6.0f - 3.0f * (float) severity;
    s.widthOct = 0.1f;
    s.saved = 0;
    s.active = 1;
    s.engaged = 1;
    s.lastActionSample = state.analysisSampleCount;
}
