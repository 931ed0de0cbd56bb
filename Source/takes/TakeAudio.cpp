/*
 * Scans a take's audio once into per-block powers and peaks, so that loudness, trim and noise
 * questions are answered later without reading a file again. loadTakeAudio fills the profile and,
 * as its last step, calls estimateLoudness on it to match its level to the mix. estimateLoudness
 * walks the blocks in time order with forward-only cursors over silences and regions, and so
 * relies on the sorted, disjoint lists that the setters of TakeEdit keep. autoTrimTake and
 * findNoiseStretches work from the block peaks instead.
 */
#include "takes/TakeAudio.h"

#include "dsp/KWeighting.h"
#include "dsp/LoudnessMeter.h"

#include <cmath>

namespace
{
// At -100 dB and below the factor is exactly 0, which mutes; -6 dB gives about 0.501.
double gainOf (double db) { return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0; }

struct KeptRange
{
    double start, end;
};

// regionLineGain for times visited in order: each region's bounds and gains computed once, and only
// the regions whose edges can reach the time looked at. The same factors in the same order.
class RegionWalk
{
public:
    RegionWalk (const TakeEdit& edit, double fs) : ramp ((juce::int64) std::llround (0.02 * fs)), rate (fs)
    {
        for (const auto& r : edit.regions)
            regions.push_back ({ (juce::int64) std::llround (r.start * fs), (juce::int64) std::llround (r.end * fs),
                                 r.voiceDb, r.musicDb, gainOf (r.voiceDb), gainOf (r.musicDb) });
    }

    // Voice and music gains at a time no earlier than the last one asked.
    std::pair<double, double> gainsAt (double time)
    {
        if (regions.empty())
            return { 1.0, 1.0 };
        const auto p = (juce::int64) std::llround (time * rate);
        const auto reach = ramp + 4; // a region's weight is 0 further than this from its edges
        // first never moves back, which is why the times must not decrease. Stopping at the first
        // region still in reach is enough because the regions are sorted and don't overlap, so
        // their ends are in order too.
        while (first < regions.size() && regions[first].end + reach < p)
            ++first;
        double voice = 1.0, music = 1.0;
        for (size_t i = first; i < regions.size() && regions[i].start - reach <= p; ++i)
        {
            const auto& r = regions[i];
            const double weight = regionEdgeGain (p, r.start, r.end, ramp);
            if (weight > 0.0)
            {
                // The weight blends between 1 and the full gain: -6 dB at weight 0.5 gives (0.501
                // - 1) * 0.5 + 1, about 0.75. Two neighbours can both act near a shared edge, so
                // the factors multiply.
                if (r.voiceDb != 0.0f)
                    voice *= (r.voiceGain - 1.0) * weight + 1.0;
                if (r.musicDb != 0.0f)
                    music *= (r.musicGain - 1.0) * weight + 1.0;
            }
        }
        return { voice, music };
    }

private:
    struct Region
    {
        juce::int64 start, end;
        float voiceDb, musicDb;
        double voiceGain, musicGain;
    };
    std::vector<Region> regions;
    const juce::int64 ramp;
    const double rate;
    size_t first = 0;
};

// An out at or before in means the end of the take: with length 10, in 5 and out 3 give 5 to 10,
// and 0 and 0 keep everything.
KeptRange keptRange (const TakeEdit& edit, double length)
{
    const double s = juce::jlimit (0.0, length, edit.in);
    double t = length;
    if (edit.in < edit.out)
        t = juce::jlimit (s, length, edit.out);
    return { s, t };
}
} // namespace

bool loadTakeAudio (TakeAudio& out, const TakeFiles& files, juce::String& error, const std::function<bool()>& cancelled,
                    const std::function<void (double)>& progress)
{
    out = TakeAudio();

    std::vector<juce::File> lineFiles;
    if (files.hasLines())
        lineFiles = { files.lineFile (0), files.lineFile (1) };
    else if (files.mix.existsAsFile())
        lineFiles = { files.mix };
    else
    {
        error = TRANS ("This take has no audio file");
        return false;
    }

    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    for (const auto& f : lineFiles)
    {
        auto sound = openTakeSound (f);
        if (sound.reader == nullptr)
        {
            error = sound.damaged ? damagedTakeFileText (f) : TRANS ("Can't read %path%").replace ("%path%", f.getFullPathName());
            return false;
        }
        readers.push_back (std::move (sound.reader));
    }

    const int lines = (int) readers.size();
    out.sampleRate = readers[0]->sampleRate;
    out.lengthSamples = readers[0]->lengthInSamples;
    for (auto& r : readers)
        out.lengthSamples = std::min (out.lengthSamples, r->lengthInSamples);
    out.blockSamples = std::max (1, (int) std::lround (0.1 * out.sampleRate));

    KWeighting weighting;
    weighting.design (out.sampleRate);
    KWeighting::Channel filters[2][2];

    std::unique_ptr<juce::AudioFormatReader> mixReader;
    LoudnessMeter meter;
    // With a single line the mix is that line itself, so there is nothing to match and
    // levelMatchDb stays 0.
    if (lines == 2 && files.mix.existsAsFile())
    {
        mixReader = takeAudioFormats (files.mix);
        if (mixReader != nullptr)
            meter.reset (out.sampleRate, out.lengthSamples);
    }

    if (out.lengthSamples >= 1)
    {
        // Only full blocks are stored: 10000 samples at 4800 a block give 2 blocks, and the last
        // 400 samples count in neither.
        const size_t expectedBlocks = (size_t) (out.lengthSamples / out.blockSamples);
        for (int l = 0; l < lines; ++l)
        {
            out.lineEnergy[l].reserve (expectedBlocks);
            out.linePeak[l].reserve (expectedBlocks);
        }
        if (lines == 2)
            out.crossEnergy.reserve (expectedBlocks);

        constexpr int chunk = 8192;
        juce::AudioBuffer<float> buffers[2] { { 2, chunk }, { 2, chunk } };
        juce::AudioBuffer<float> mixBuffer (2, chunk);
        // These live outside the chunk loop because a block can start in one chunk and end in the
        // next.
        double sums[2] {}, cross = 0.0;
        float peaks[2] {};
        int inBlock = 0;

        for (juce::int64 pos = 0; pos < out.lengthSamples; pos += chunk)
        {
            if (cancelled && cancelled())
            {
                error = TRANS ("Cancelled");
                return false;
            }
            const int n = (int) std::min<juce::int64> (chunk, out.lengthSamples - pos);
            for (int l = 0; l < lines; ++l)
                readTakeChunk (*readers[(size_t) l], buffers[l], pos, n);
            if (mixReader != nullptr && readTakeChunk (*mixReader, mixBuffer, pos, n))
                meter.process (mixBuffer.getReadPointer (0), mixBuffer.getReadPointer (1), n);

            for (int i = 0; i < n; ++i)
            {
                double weighted[2][2];
                for (int l = 0; l < lines; ++l)
                {
                    const float left = buffers[l].getSample (0, i), right = buffers[l].getSample (1, i);
                    const double wl = weighting.process (filters[l][0], left);
                    const double wr = weighting.process (filters[l][1], right);
                    weighted[l][0] = wl;
                    weighted[l][1] = wr;
                    sums[l] += wl * wl + wr * wr;
                    peaks[l] = std::max (peaks[l], std::max (std::abs (left), std::abs (right)));
                }
                // The middle term of the squared sum of the two lines, per channel. The factor 2
                // is already in it, so estimateLoudness only has to scale it by the two line
                // gains.
                if (lines == 2)
                    cross += 2.0 * (weighted[0][0] * weighted[1][0] + weighted[0][1] * weighted[1][1]);

                if (++inBlock == out.blockSamples)
                {
                    for (int l = 0; l < lines; ++l)
                    {
                        out.lineEnergy[l].push_back (sums[l] / out.blockSamples);
                        out.linePeak[l].push_back (peaks[l]);
                        sums[l] = 0.0;
                        peaks[l] = 0.0f;
                    }
                    if (lines == 2)
                        out.crossEnergy.push_back (cross / out.blockSamples);
                    cross = 0.0;
                    inBlock = 0;
                }
            }
            if (progress)
                progress ((double) (pos + n) / (double) std::max<juce::int64> (out.lengthSamples, 1));
        }
    }

    // Has to be set before the estimate below, which returns -200 while lineCount is 0.
    out.lineCount = lines;

    if (mixReader != nullptr)
    {
        // levelMatchDb is still 0 here, so the estimate is that of the bare line sum. A mix
        // measured at -14 against an estimate of -17 gives a match of 3 dB.
        TakeEdit plain;
        plain.normalize = false;
        const double estimated = out.estimateLoudness (plain);
        const double measured = meter.integratedLufs();
        if (estimated > -200.0 && measured > -200.0)
            out.levelMatchDb = juce::jlimit (-24.0, 24.0, measured - estimated);
    }
    return true;
}

double silencedFraction (const std::vector<TakeEdit::Span>& spans, size_t& cursor, double a, double b)
{
    if (a >= b)
        return 0.0;
    while (cursor < spans.size() && spans[cursor].end <= a)
        ++cursor;
    double total = 0.0;
    for (size_t i = cursor; i < spans.size() && spans[i].start < b; ++i)
    {
        // Adding up the overlaps needs spans that don't overlap each other. A span from 1.00 to
        // 1.05 covers half of a block from 1.0 to 1.1, giving 0.5.
        const double overlap = std::min (spans[i].end, b) - std::max (spans[i].start, a);
        if (overlap > 0.0)
            total += overlap;
    }
    return juce::jlimit (0.0, 1.0, total / (b - a));
}

// Looks at the whole region list on each call, so times may come in any order, unlike in
// RegionWalk. The two must compute the same factors, or the loudness estimate drifts from the gain
// given here.
double regionLineGain (const TakeEdit& edit, const TakeAudio& audio, double time, bool music)
{
    if (edit.regions.empty())
        return 1.0;
    const double fs = audio.sampleRate;
    const auto p = (juce::int64) std::llround (time * fs);
    const auto ramp = (juce::int64) std::llround (0.02 * fs);
    double product = 1.0;
    for (const auto& r : edit.regions)
    {
        const float db = music ? r.musicDb : r.voiceDb;
        if (db == 0.0f)
            continue;
        const double weight = regionEdgeGain (p, (juce::int64) std::llround (r.start * fs), (juce::int64) std::llround (r.end * fs), ramp);
        if (weight > 0.0)
            product *= (gainOf (db) - 1.0) * weight + 1.0;
    }
    return product;
}

double TakeAudio::estimateLoudness (const TakeEdit& edit) const
{
    if (lineCount <= 0 || sampleRate <= 0.0 || lineEnergy[0].empty())
        return -200.0;

    const double fs = sampleRate, length = (double) lengthSamples / fs, u = blockSamples / fs;
    const auto [s, t] = keptRange (edit, length);
    const bool two = lineCount == 2;
    const double gv = edit.lineMuted[0] ? 0.0 : gainOf (edit.lineGainDb[0]);
    const double gb = two && ! edit.lineMuted[1] ? gainOf (edit.lineGainDb[1]) : 0.0;
    const double gm = gainOf (levelMatchDb);

    const auto blocks = (juce::int64) lineEnergy[0].size();
    const auto first = std::max<juce::int64> ((juce::int64) std::floor (s / u), 0);
    const auto end = std::min<juce::int64> ((juce::int64) std::ceil (t / u), blocks);
    std::vector<double> powers;
    powers.reserve ((size_t) std::max<juce::int64> (end - first, 0));
    size_t cursor = 0;
    RegionWalk regions (edit, fs);
    for (auto c = first; c < end; ++c)
    {
        const double tau = ((double) c + 0.5) * u;
        const double v = 1.0 - silencedFraction (edit.silences, cursor, (double) c * u, (double) (c + 1) * u);
        const auto [voiceGain, musicGain] = regions.gainsAt (tau);
        const double a = gv * voiceGain;
        const double b = two ? gb * musicGain : 0.0;
        // Expands the squared sum of the two scaled lines. Two identical lines of power 1 have a
        // cross term of 2, so at gains of 1 the block gets 1 + 2 + 1 = 4, about 6 dB above one
        // line.
        double p = a * a * v * lineEnergy[0][(size_t) c];
        if (two)
            p += a * b * v * crossEnergy[(size_t) c] + b * b * lineEnergy[1][(size_t) c];

        double w = 0.0;
        if (s <= tau && tau < t)
        {
            w = 1.0;
            if (edit.fadeIn > 0.0)
                w *= sineFade ((tau - s) / edit.fadeIn);
            if (edit.fadeOut > 0.0)
                w *= sineFade ((t - tau) / edit.fadeOut);
        }
        // The cross term can be negative, so the sum is kept from falling below 0. w and gm are
        // amplitude factors and therefore enter twice.
        powers.push_back (std::max (p, 0.0) * w * w * gm * gm);
    }
    return LoudnessMeter::integratedLufs (powers);
}

double normaliseGainDb (const TakeAudio& audio, const TakeEdit& edit)
{
    double result = audio.levelMatchDb;
    if (edit.normalize)
    {
        // Line gains and regions are left out of the measurement, so turning a line up makes the
        // result louder instead of being cancelled by normalisation. Mutes, silences, trim and
        // fades still count.
        auto plain = edit;
        plain.lineGainDb = { 0.0f, 0.0f };
        plain.regions.clear();
        const double loudness = audio.estimateLoudness (plain);
        // At -70 or below only the level match applies. Otherwise a match of 2 dB, a loudness of
        // -17 and a target of -11 give 2 + 6 = 8 dB; the limits apply to the step, not to the
        // total.
        if (loudness > -70.0)
            result += juce::jlimit (-30.0, 24.0, (double) edit.targetLufs - loudness);
    }
    return result;
}

void autoTrimTake (const TakeAudio& audio, TakeEdit& edit)
{
    const auto& energy = audio.lineEnergy[0];
    if (energy.empty())
        return;
    // A linear peak of about 0.0056, which is -45 dB.
    const double threshold = std::pow (10.0, -2.25);
    const double h = audio.blockSamples / audio.sampleRate;
    const double gm = gainOf (audio.levelMatchDb);
    const double g0 = edit.lineMuted[0] ? 0.0 : gainOf (edit.lineGainDb[0]);
    const double g1 = edit.lineMuted[1] ? 0.0 : gainOf (edit.lineGainDb[1]);
    const bool two = audio.lineCount == 2;

    long first = -1, last = -1;
    size_t cursor = 0;
    for (size_t i = 0; i < energy.size(); ++i)
    {
        double level = 0.0;
        if (i < audio.linePeak[0].size())
        {
            const bool silenced = silencedFraction (edit.silences, cursor, (double) i * h, (double) (i + 1) * h) > 0.999;
            const double voice = silenced ? 0.0 : g0 * audio.linePeak[0][i];
            const double backing = two && i < audio.linePeak[1].size() ? g1 * audio.linePeak[1][i] : 0.0;
            // The two peaks are added as if they fell together, an upper bound for the sum of the
            // lines. Region gains are not considered.
            level = gm * (voice + backing);
        }
        if (level > threshold)
        {
            if (first < 0)
                first = (long) i;
            last = (long) i;
        }
    }
    if (first < 0)
        return;

    const double length = (double) audio.lengthSamples / audio.sampleRate;
    const double f = (double) first * h;
    // With 0.1 s blocks, first 20 and last 99, f is 2.0, in 1.75, out 11.5 if the take is that
    // long, fadeIn 0.25 and fadeOut 1.5. The fade-in ends where the first loud block starts, and
    // the fade-out can't begin before that point.
    edit.out = std::min ((double) (last + 1) * h + 1.5, length);
    edit.in = std::max (f - 0.25, 0.0);
    edit.fadeIn = f - edit.in;
    edit.fadeOut = std::min (edit.out - f, 1.5);
}

std::vector<std::pair<double, double>> TakeAudio::findNoiseStretches (const TakeEdit& edit, float thresholdDb,
                                                                      double minSeconds) const
{
    std::vector<std::pair<double, double>> stretches;
    const auto& peak = linePeak[0];
    if (lineCount <= 0 || sampleRate <= 0.0 || peak.empty())
        return stretches;

    const double c = gainOf (thresholdDb), u = blockSamples / sampleRate;
    const auto [s, t] = keptRange (edit, (double) lengthSamples / sampleRate);
    // A block at or below 0.0001, -80 dB, is taken as silence, not noise, and ends a run just as a
    // loud block does.
    auto quiet = [&] (size_t b) { return peak[b] < c && (double) peak[b] > 0.0001; };

    for (size_t i = 0; i < peak.size();)
    {
        if (! quiet (i))
        {
            ++i;
            continue;
        }
        size_t k = i;
        while (k + 1 < peak.size() && quiet (k + 1))
            ++k;
        if ((double) (k - i + 1) * u >= minSeconds)
        {
            double start = (double) i * u, end = (double) (k + 1) * u;
            // Margins are left only next to a block at or above the threshold, not next to
            // near-silence or the ends of the take. With 0.1 s blocks, a run of blocks 10 to 19
            // between loud ones gives 1.25 to 1.88 instead of 1.0 to 2.0.
            if (i > 0 && peak[i - 1] >= c)
                start += 0.25;
            if (k + 1 < peak.size() && peak[k + 1] >= c)
                end -= 0.12;
            start = std::max (start, s);
            end = std::min (end, t);
            if (end - start >= 0.1)
                stretches.emplace_back (start, end);
        }
        i = k + 1;
    }
    return stretches;
}
