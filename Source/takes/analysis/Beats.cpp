/*
 * Finds the beats of a take's backing, moves them onto the dry vocal's timeline and lets times be
 * snapped to that grid. analyseBeats first asks readStored for a cached grid; failing that it
 * mixes the backing to mono, has detectBeats low-pass, resample and track it, subtracts the dry
 * lead and writes the result back as JSON. Beats::snap searches the times by bisection, so both
 * ways of filling them keep them strictly ascending.
 */
#include "takes/analysis/Beats.h"
#include "dsp/CheckedAudioReader.h"

#include "dsp/BeatTracker.h"
#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "takes/TakeFiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace timestretch
{
namespace
{
// The resampling ratio and the rate given to the tracker both come from this value, so they cannot
// drift apart.
constexpr double trackerRate = 12000.0;
constexpr juce::int64 maxJsonBytes = 16 * 1024 * 1024;

// Gives a void value when the read or the parse fails or the top level is no object, so callers
// can look up properties without testing first.
juce::var readJsonObject (const juce::File& file)
{
    juce::var parsed;
    const auto bytes = mirel::platform::readSmallRegularFile (file, maxJsonBytes);
    if (! bytes || parseJsonSafely (*bytes, parsed).failed() || parsed.getDynamicObject() == nullptr)
        return {};
    return parsed;
}

// A void parent is allowed and gives void again, which lets nested lookups be chained without a
// check at each step.
juce::var objectAt (const juce::var& parent, const char* key)
{
    const auto v = parent.getProperty (key, {});
    return v.getDynamicObject() != nullptr ? v : juce::var();
}

// "end" wins over "start" as soon as it holds a latency object, even one without the sample count.
int dryLeadSamplesOf (const juce::File& takeFolder)
{
    const auto recording = readJsonObject (takeFolder.getChildFile ("recording.json"));
    auto latency = objectAt (objectAt (recording, "end"), "latency");
    if (latency.isVoid())
        latency = objectAt (objectAt (recording, "start"), "latency");
    return latency.isVoid() ? 0 : jsonInt (latency, "dryLeadSamples", 0);
}

// Strings and booleans, which juce::var would convert to numbers, become NaN and so fail the
// finite checks in readStored.
double numberOrNaN (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble() ? (double) v : std::numeric_limits<double>::quiet_NaN();
}

// A stored grid the snap can use: finite, ascending times and a finite period and confidence.
bool readStored (const juce::var& json, const juce::String& key, Beats& out)
{
    if (json.getDynamicObject() == nullptr || ! json.getProperty ("key", {}).isString()
        || json.getProperty ("key", {}).toString() != key)
        return false;
    Beats b;
    b.period = numberOrNaN (json.getProperty ("period", {}));
    b.confidence = (float) numberOrNaN (json.getProperty ("confidence", {}));
    if (! std::isfinite (b.period) || ! std::isfinite (b.confidence))
        return false;
    const auto times = json.getProperty ("times", {});
    if (times.getDynamicObject() != nullptr)
        return false;
    // An empty list is valid: a backing in which no beat was found is cached as well.
    if (const auto* list = times.getArray())
        for (const auto& t : *list)
        {
            const double v = numberOrNaN (t);
            // Equal neighbours are refused too, as they would make a beat of zero length. The
            // negated comparison also holds for NaN.
            if (! std::isfinite (v) || (! b.times.empty() && ! (v > b.times.back())))
                return false;
            b.times.push_back (v);
        }
    // Assigned only once everything has passed, so a refused cache leaves the caller's grid
    // untouched.
    out = std::move (b);
    return true;
}
} // namespace

// Divides the beat around t into four and rounds to the nearest step: between beats at 10.0 and
// 10.5 a step is 0.125, so 10.2 lies 1.6 steps in and becomes 10.25.
double Beats::snap (double t) const
{
    if (times.size() < 4 || ! (period > 0.0))
        return t;
    // The first beat after t; a t exactly on a beat therefore takes that beat as its left edge,
    // and one on the last beat finds no right edge and is returned as it is.
    const auto b = std::upper_bound (times.begin(), times.end(), t);
    if (b == times.begin() || b == times.end())
        return t;
    const double a = *(b - 1);
    const double q = (*b - a) / 4.0;
    if (! (q > 0.0))
        return t;
    return a + q * std::round ((t - a) / q);
}

// Filters only at the output positions, then feeds the tracker block by block and extends the grid
// up to the tracker's time after each block it is confident about.
Beats detectBeats (const float* samples, int count, double sampleRate)
{
    Beats out;
    if (samples == nullptr || count <= 0 || ! (sampleRate > 0.0))
        return out;

    // Low-pass and resample to 12 kHz.
    const double a = sampleRate / trackerRate;
    // The filter reaches four output samples to each side: at 48 kHz the ratio is 4, so h is 16
    // and there are 33 taps.
    const int h = (int) std::ceil (4.0 * a);
    const int n = 2 * h + 1;
    // Cutoff in cycles per input sample, well under the 6 kHz that a 12 kHz signal can hold, to
    // keep aliasing low.
    const double fc = 2600.0 / sampleRate;
    std::vector<double> taps ((size_t) n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const int k = i - h;
        // The centre tap is the limit of the sinc formula, which would be 0 / 0 there.
        const double sinc = k == 0 ? 2.0 * fc : std::sin (juce::MathConstants<double>::twoPi * fc * k) / (juce::MathConstants<double>::pi * k);
        taps[(size_t) i] = sinc * (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (i + 0.5) / n));
        sum += taps[(size_t) i];
    }
    std::vector<float> tap ((size_t) n);
    // Scaled to a sum of 1, so the filter leaves the level of low frequencies unchanged.
    for (int i = 0; i < n; ++i)
        tap[(size_t) i] = (float) (taps[(size_t) i] / sum);

    const int M = (int) std::floor ((double) count / a);
    std::vector<float> resampled ((size_t) std::max (0, M));
    for (int j = 0; j < M; ++j)
    {
        // The nearest input sample, without interpolation: at 44.1 kHz the ratio is 3.675, so
        // output 1 is centred on input 4.
        const long centre = std::lround (j * a);
        float acc = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const long p = centre - h + i;
            // Input beyond either end counts as silence.
            if (p >= 0 && p < count)
                acc += tap[(size_t) i] * samples[p];
        }
        resampled[(size_t) j] = acc;
    }

    BeatTracker tracker;
    std::vector<float> periods, confidences;
    double last = 0.0;
    // Half a second at the tracker's rate; the last block may be shorter.
    constexpr int block = 6000;
    for (int start = 0; start < M; start += block)
    {
        tracker.pushSamples (resampled.data() + start, std::min (block, M - start), trackerRate);
        const double m = tracker.now;
        if (tracker.valid && tracker.confidence >= 0.35f)
        {
            const double P = tracker.period;
            const double t = tracker.beatTime - 0.018;
            // The first accepted block carries its phase back to the start: with P 0.5 and t 3.2
            // the grid begins at 0.2. Later blocks start at the first grid point not before the
            // last block's end: with last at 4.0 that is 4.2.
            double u = out.times.empty() ? t - std::floor (t / P) * P : std::ceil ((last - t) / P) * P + t;
            // A beat on the block's edge that the last block's phase put after the edge and this
            // block's puts before it would fall between the two.
            if (! out.times.empty() && u - P - out.times.back() > 0.4 * P)
                u -= P;
            // The 0.4 P minimum gap stops a shifted phase from adding the same beat twice and
            // keeps the times ascending.
            for (; u < m; u += P)
                if (out.times.empty() || u - out.times.back() > 0.4 * P)
                    out.times.push_back (u);
            confidences.push_back (tracker.confidence);
            periods.push_back ((float) P);
        }
        // Advances for rejected blocks too, so a later block does not fill in the stretch they
        // covered.
        last = m;
    }
    jassert (std::is_sorted (out.times.begin(), out.times.end()));
    if (! periods.empty())
    {
        std::sort (periods.begin(), periods.end());
        std::sort (confidences.begin(), confidences.end());
        // The middle of the sorted values, the upper one for an even count, so a few stray blocks
        // barely matter. Without an accepted block the period stays 0 and snap changes nothing.
        out.period = periods[periods.size() / 2];
        out.confidence = confidences[confidences.size() / 2];
    }
    return out;
}

Beats analyseBeats (const juce::File& takeFolder)
{
    const auto backing = takeFolder.getChildFile ("Backing.wav");
    if (takeFolder.getFullPathName().isEmpty() || ! backing.existsAsFile())
        return {};

    const int dryLead = dryLeadSamplesOf (takeFolder);
    // Taken before the audio is read, so a backing replaced meanwhile no longer matches the stored
    // key. The lead belongs in it because the stored times already have it subtracted.
    const juce::String key = "1:" + juce::String (backing.getSize()) + ":"
                           + juce::String (backing.getLastModificationTime().toMilliseconds()) + ":" + juce::String (dryLead);
    const auto cache = takeFolder.getChildFile ("analysis").getChildFile ("beats.json");
    Beats stored;
    if (readStored (readJsonObject (cache), key, stored))
        return stored;

    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    juce::String error;
    if (! readWholeTakeFile (backing, (int) mirel::audio::maxReadableChannels, buffer, rate, error))
        return {};
    // Mixed down in place into the first channel.
    const int channels = buffer.getNumChannels();
    const int length = buffer.getNumSamples();
    float* mono = buffer.getWritePointer (0);
    // The first channel is scaled before the others are added, since it is also the destination:
    // stereo samples 0.6 and 0.2 give 0.3 + 0.1 = 0.4.
    for (int i = 0; i < length; ++i)
        mono[i] /= (float) channels;
    for (int c = 1; c < channels; ++c)
    {
        const float* x = buffer.getReadPointer (c);
        for (int i = 0; i < length; ++i)
            mono[i] += x[i] / (float) channels;
    }

    auto beats = detectBeats (mono, length, rate);
    // The lead is counted at the backing's rate: 2400 samples at 48 kHz move each beat 0.05 s
    // earlier, so the first ones can become negative.
    for (auto& t : beats.times)
        t -= dryLead / rate;

    auto* root = new juce::DynamicObject();
    root->setProperty ("key", key);
    juce::Array<juce::var> times;
    for (double t : beats.times)
        times.add (t);
    root->setProperty ("times", times);
    root->setProperty ("period", beats.period);
    root->setProperty ("confidence", (double) beats.confidence);
    // A cache that cannot be written costs only a new analysis next time; the beats are returned
    // either way.
    if (mirel::platform::makeFolderInExistingParent (cache.getParentDirectory()))
        mirel::platform::writeFileAtomically (cache, writeJson (juce::var (root), JsonLayout::multiLine, 15));
    return beats;
}

// A snapshot whose "params" is missing or no object is passed over for the next one.
juce::var readRecordedParams (const juce::File& takeFolder)
{
    const auto recording = readJsonObject (takeFolder.getChildFile ("recording.json"));
    for (const char* snapshot : { "end", "start" })
    {
        const auto params = objectAt (objectAt (recording, snapshot), "params");
        if (! params.isVoid())
            return params;
    }
    return juce::var (new juce::DynamicObject());
}
} // namespace timestretch
