/*
 * Turns sung notes and decimated music into a key, a scale and a tuning offset, and writes them to
 * the parameters. updateAiKey drains two FIFOs into the key detector, publishes the findings as
 * atomics and then, while AI_KEY is on, sets the parameters. seedSongKey empties the same detector
 * state between songs and can give it a starting key. Both hold stateFollow.keyLock throughout, so
 * a reset never falls in the middle of an analysis. The detector works in the song's own key; the
 * followed transpose is taken off on the way in and added back on the way out.
 */
#include "PluginProcessor.h"
#include "PresetParameterLists.h"

#include <cmath>

namespace
{
constexpr float lowestKeyNote = 30.0f, highestKeyNote = 100.0f; // sung notes the key detector takes
constexpr int musicHop = KeyDetector::blockSize / 2;            // new samples per music analysis

float realValue (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    return tree.getRawParameterValue (id)->load();
}

// Through the normalised setter inside a change gesture of its own.
void setWithGesture (juce::AudioProcessorValueTreeState& tree, const char* id, float value)
{
    if (auto* p = tree.getParameter (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
    }
}

// Whole cents, halves to even.
float roundedCents (float cents)
{
    return std::nearbyint (cents);
}
} // namespace

void LarimonAudioProcessor::setTuningOffset (float cents)
{
    // Clamping alone would not stop NaN: it compares false with both limits and would reach the
    // parameter.
    if (! std::isfinite (cents))
        return;
    setWithGesture (parameters, ParamIDs::TUNING_OFFSET, juce::jlimit (-50.0f, 50.0f, cents));
}

int LarimonAudioProcessor::getAllowedNoteMask() const
{
    // Bit i stands for note parameter i, so notes 0, 4 and 7 switched on give 1 + 16 + 128 = 145.
    int bits = 0;
    for (int i = 0; i < 12; ++i)
        if (parameters.getRawParameterValue (noteParamId (i))->load() > 0.5f)
            bits |= 1 << i;
    return scalePitchClassMask ((int) realValue (parameters, ParamIDs::KEY), (int) realValue (parameters, ParamIDs::SCALE),
                                bits);
}

// The reverse of the bit packing in getAllowedNoteMask: mask 145 switches notes 0, 4 and 7 on and
// the other nine off. Bits above 11 are ignored.
void LarimonAudioProcessor::setCustomScale (int mask)
{
    ParameterList list;
    for (int i = 0; i < 12; ++i)
        list.push_back ({ noteParamId (i), ((mask >> i) & 1) != 0 ? 1.0f : 0.0f });
    list.push_back ({ ParamIDs::SCALE, (float) ScaleIndex::custom });
    applyParameterList (parameters, list);
}

void LarimonAudioProcessor::seedSongKey (int key, int scale)
{
    const juce::ScopedLock sl (stateFollow.keyLock);
    auto& k = keyAnalysis;

    k.keyDetector.reset();
    songLeveller.requestReset();
    auto& feed = musicAnalysisFifo.fifo;
    // Marks the queued music as read, so the previous song cannot leak into the new estimate. This
    // is a reader's action on the FIFO, and the lock keeps it apart from the draining in
    // updateAiKey.
    feed.finishedRead (feed.getNumReady());
    k.musicWindow.fill (0.0f);
    k.musicWindowFill = 0;
    k.beatTracker.reset();
    sungNoteFeed.lastBeatTime = 0.0;

    // With another scale, or a key outside 0 to 11, the detector simply starts empty.
    const bool seedable = scale == ScaleIndex::major || scale == ScaleIndex::minor || scale == ScaleIndex::harmonicMinor;
    if (key >= 0 && key <= 11 && seedable)
    {
        KeyEstimate estimate;
        estimate.valid = true;
        estimate.tonic = key;
        estimate.scale = scale;
        estimate.inScale = 1.0f;
        estimate.correlation = 1.0f;
        estimate.confidence = 0.5f;
        k.keyDetector.adoptKey (estimate);
        k.keyDetector.heldSeconds = 0.0f;
    }

    // Sends the next updateAiKey through its switch-on branch if AI_KEY is on: the tuning
    // reference is taken afresh, and -1 matches no key, so a valid result is written even if it
    // equals the last one.
    k.aiKeyActive = false;
    stateFollow.lastAppliedKey = -1;
    k.lastAppliedScale = -1;
}

void LarimonAudioProcessor::updateAiKey (float elapsedSeconds)
{
    const juce::ScopedLock sl (stateFollow.keyLock);
    auto& k = keyAnalysis;
    auto& detector = k.keyDetector;
    // Read once, so that notes and result use the same shift. With a transpose of 2, a sung 62
    // counts as 60, and a detected tonic of 7 is applied as key 9.
    const int followed = stateFollow.followedTranspose.load();

    // Sung notes.
    const bool songRangeOpen = musicPlays() || keyFit.karaokeSongId.isNotEmpty();
    {
        auto& fifo = pitchFifos.pitchNoteFifo;
        const int ready = fifo.getNumReady();
        int start1, size1, start2, size2;
        fifo.prepareToRead (ready, start1, size1, start2, size2);
        for (int i = 0; i < size1 + size2; ++i)
        {
            // The FIFO hands out its content in two runs when it wraps; indices from size1 on
            // belong to the second.
            const auto entry = pitchFifos.pitchNotes[i < size1 ? start1 + i : start2 + (i - size1)];
            if (! std::isfinite (entry.note) || ! std::isfinite (entry.seconds))
                continue;
            const float n = entry.note - (float) followed;
            // The range measurement takes the note as sung, while the song range below takes it
            // with the transpose removed.
            if (keyFit.rangeMeasureOn)
                keyFit.rangeMeasureHistogram.add (entry.note, entry.seconds);
            if (n >= lowestKeyNote && n <= highestKeyNote && entry.seconds > 0.0f)
            {
                detector.addVoicePitch (n, entry.seconds);
                detector.voiceWeight += entry.seconds;
            }
            if (songRangeOpen)
                keyFit.songRangeHistogram.add (n, entry.seconds);
        }
        fifo.finishedRead (size1 + size2);
    }

    // Music, in hops of half the analysis window.
    {
        auto& fifo = musicAnalysisFifo.fifo;
        const double rate = musicAnalysisFifo.decimatedRate.load();
        constexpr int size = KeyDetector::blockSize;
        for (int available = fifo.getNumReady(); available > 0; available = fifo.getNumReady())
        {
            // Never takes more than completes the hop. With 100 samples still needed and 300
            // waiting, the first pass takes 100 and analyses, the next takes the other 200.
            const int c = juce::jmin (available, musicHop - k.musicWindowFill);
            // Slides the window left by c and appends the new samples at its end, so it holds the
            // latest blockSize samples in order and successive analyses overlap by half.
            std::copy (k.musicWindow.begin() + c, k.musicWindow.end(), k.musicWindow.begin());
            int start1, size1, start2, size2;
            fifo.prepareToRead (c, start1, size1, start2, size2);
            float* tail = k.musicWindow.data() + size - c;
            std::copy_n (musicAnalysisFifo.samples + start1, size1, tail);
            std::copy_n (musicAnalysisFifo.samples + start2, size2, tail + size1);
            fifo.finishedRead (size1 + size2);

            if (rate > 1000.0)
                k.beatTracker.pushSamples (tail, c, rate);
            k.musicWindowFill += c;
            if (k.musicWindowFill >= musicHop)
            {
                // Without a rate the hop has no duration and is not analysed, but its samples are
                // consumed and the count restarts all the same.
                if (rate > 0.0)
                    detector.analyseMusicBlock (k.musicWindow.data(), rate, (float) (k.musicWindowFill / rate));
                k.musicWindowFill = 0;
            }
        }
    }

    const auto result = detector.update (elapsedSeconds);
    const bool tuningKnown = detector.tuningKnown;
    // Published before the AI_KEY check, so progress and tuning stay current while the automatic
    // key is off.
    k.keyProgress.store (detector.candidate.evidence);
    k.detectedTuningCents.store (tuningKnown ? detector.tuningCents : 0.0f);
    k.tuningValid.store (tuningKnown);

    const float offset = realValue (parameters, ParamIDs::TUNING_OFFSET);
    if (realValue (parameters, ParamIDs::AI_KEY) < 0.5f)
    {
        k.aiKeyActive = false;
        k.keyStatus.store (0);
        if (! std::isnan (k.tuningReference))
        {
            // Takes back only an offset that is still the applied one: with a reference of 12, an
            // offset of 12 returns to 0, but one moved to 20 stays. NaN as reference means that no
            // offset is being followed.
            if (std::abs (offset - k.tuningReference) < 0.5f)
                setTuningOffset (0.0f);
            k.tuningReference = std::numeric_limits<float>::quiet_NaN();
        }
        return;
    }

    const float detectedTuning = tuningKnown ? roundedCents (detector.tuningCents) : 0.0f;
    if (! k.aiKeyActive)
    {
        k.aiKeyActive = true;
        stateFollow.lastAppliedKey = -1;
        k.lastAppliedScale = -1;
        // Until a key is found, chromatic replaces whatever scale was set before.
        if (! result.valid)
            setWithGesture (parameters, ParamIDs::SCALE, (float) ScaleIndex::chromatic);
        k.tuningReference = detectedTuning;
        setTuningOffset (detectedTuning);
    }

    // A restored offset counts as the one applied.
    if (stateFollow.stateRestored.exchange (false) && ! std::isnan (k.tuningReference))
        k.tuningReference = realValue (parameters, ParamIDs::TUNING_OFFSET);

    if (! std::isnan (k.tuningReference))
    {
        const float now = realValue (parameters, ParamIDs::TUNING_OFFSET);
        // Compared before any new tuning is applied, so an offset changed by hand ends the
        // following instead of being overwritten.
        if (std::abs (now - k.tuningReference) >= 0.5f)
            k.tuningReference = std::numeric_limits<float>::quiet_NaN(); // moved elsewhere: no longer followed
        else if (std::abs (detectedTuning - k.tuningReference) >= 2.0f
                 || (! tuningKnown && detectedTuning != k.tuningReference))
        {
            // The 2 cent threshold keeps small drifts from moving the parameter: from 10, a
            // detected 11 changes nothing and 12 is applied. When the tuning is no longer known,
            // the target is 0 and even a reference of 1 goes back.
            k.tuningReference = detectedTuning;
            setTuningOffset (detectedTuning);
        }
    }

    if (result.valid)
    {
        const int key = pitchClassOf (followed + result.tonic);
        // Compares with the last applied pair, not with the parameters, so a key chosen by hand
        // stays until the detection or the followed transpose changes.
        if (key != stateFollow.lastAppliedKey || result.scale != k.lastAppliedScale)
        {
            stateFollow.lastAppliedKey = key;
            k.lastAppliedScale = result.scale;
            setWithGesture (parameters, ParamIDs::KEY, (float) key);
            setWithGesture (parameters, ParamIDs::SCALE, (float) result.scale);
        }
        k.detectedKey.store (key);
        k.detectedScale.store (result.scale);
        k.keyConfidence.store (result.confidence);
        k.keyStatus.store (2);
    }
    else
    {
        // Status 1 means still searching: evidence 0.5 and candidate confidence 0.6 show as 0.3.
        // The stored key and scale keep their previous values.
        k.keyConfidence.store (detector.candidate.evidence * detector.candidate.confidence);
        k.keyStatus.store (1);
    }
}
