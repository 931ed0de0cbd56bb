/*
 * Turns an edited take into finished stereo samples. buildTakeMixPlan converts the edit's seconds
 * and decibels to sample positions and linear gains, and TakeMixer applies such a plan block by
 * block, ending in the limiter. Gains follow from the absolute take position, but limiter and
 * colour carry state between blocks, so a continuous mix needs prepare first and then blocks in
 * order. writeTakeMix runs a mixer over the line files into a sink. With a master colour,
 * renderTakeMix first searches the loudness trim by sending whole mixes into a meter, then writes
 * the final one.
 */
#include "takes/TakeMixer.h"

#include "dsp/LoudnessMeter.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// At -100 dB or below the gain is exactly 0, so such a line is fully mute; -20 dB gives 0.1.
float gainOf (double db) { return db > -100.0 ? (float) std::pow (10.0, db / 20.0) : 0.0f; }

juce::int64 samplesOf (double seconds, double rate) { return (juce::int64) std::llround (seconds * rate); }

// Fade-in times fade-out at take position p inside the kept range.
float fadeGain (const TakeMixPlan& plan, juce::int64 p) noexcept
{
    // Callers pass p from startSample to endSample - 1. A fade of length 0 fails its test for such
    // p, which also keeps the division away from zero. With a fade-out of 4 samples the last three
    // positions hand 3/4, 2/4 and 1/4 to sineFade. Where the two fades overlap, their gains
    // multiply.
    float g = 1.0f;
    if (p - plan.startSample < plan.fadeInSamples)
        g *= sineFade ((double) (p - plan.startSample) / (double) plan.fadeInSamples);
    if (plan.endSample - p < plan.fadeOutSamples)
        g *= sineFade ((double) (plan.endSample - p) / (double) plan.fadeOutSamples);
    return g;
}

// Index of the first silence ending after p; the ends rise with the starts.
int firstSilenceAfter (const TakeMixPlan& plan, juce::int64 p) noexcept
{
    // Ends are exclusive: with spans 100..200 and 300..400, p = 199 gives index 0 and p = 200
    // gives 1. Past the last span the index equals the count, which silenceGain takes as no
    // silence.
    const auto* begin = plan.silences;
    const auto* end = plan.silences + std::clamp (plan.silenceCount, 0, TakeMixPlan::maxSilences);
    return (int) (std::upper_bound (begin, end, p, [] (juce::int64 v, const TakeMixPlan::Silence& s) { return v < s.end; })
                  - begin);
}

// Silence gain of line 0 at p, moving the index forward past spans that ended.
float silenceGain (const TakeMixPlan& plan, int& index, juce::int64 p) noexcept
{
    const int count = std::clamp (plan.silenceCount, 0, TakeMixPlan::maxSilences);
    // The index only moves forward, so positions must rise from call to call; a jump back needs a
    // new index from firstSilenceAfter.
    while (index < count && plan.silences[index].end <= p)
        ++index;
    if (index >= count || p < plan.silences[index].start)
        return 1.0f;
    const auto& s = plan.silences[index];
    // Positions before start and from end on have gain 1, so the ramps take effect inside the
    // span.
    return spanEdgeGain (p, s.start, s.end, plan.silenceRampSamples);
}

// The lines of one block, a line that is not all finite left out.
struct UsableLines
{
    UsableLines (const TakeMixer::Line* lines, int lineCount, int n) noexcept
    {
        // The null tests come first, so allFinite gets two real channels. One bad sample drops
        // both channels of its line for the whole block, which keeps NaN out of the limiter and
        // the colour, whose state lives on after the block.
        for (int l = 0; l < std::clamp (lineCount, 0, 2); ++l)
            on[l] = lines[l].left != nullptr && lines[l].right != nullptr
                 && mirel::dsp::allFinite (lines[l].left, lines[l].right, n);
    }
    bool on[2] { false, false };
};

// The loudness the uncoloured mix of the edit comes out at.
double uncolouredLoudness (const TakeAudio& audio, const TakeEdit& edit)
{
    // This figure is used twice: as the colour's reference loudness in the plan and, without
    // normalisation, as the target of the trim search.
    return audio.estimateLoudness (edit) + normaliseGainDb (audio, edit) - audio.levelMatchDb;
}
} // namespace

// Seconds are clamped to the take before they become samples, so start and end stay within its
// length and end is not before start. The silences and regions keep the edit's order, which the
// forward-moving indexes of the mixer rely on.
TakeMixPlan buildTakeMixPlan (const TakeEdit& edit, const TakeAudio& audio, float loudnessTrimDb)
{
    TakeMixPlan plan;
    const double r = audio.sampleRate;
    // A rate of 0 gives length 0, and with it an empty kept range instead of a division by zero.
    const double length = r > 0.0 ? (double) audio.lengthSamples / r : 0.0;

    plan.lineGain[0] = audio.lineCount >= 1 && ! edit.lineMuted[0] ? gainOf (edit.lineGainDb[0]) : 0.0f;
    plan.lineGain[1] = audio.lineCount == 2 && ! edit.lineMuted[1] ? gainOf (edit.lineGainDb[1]) : 0.0f;

    const double in = juce::jlimit (0.0, length, edit.in);
    // An out point at or before the in point means "to the end": for a take of 200 s, in 10 and
    // out 0 keep 10..200 s. With in 250 and out 260 both clamp to 200, which leaves an empty
    // range.
    double out = length;
    if (edit.in < edit.out)
        out = std::max (in, std::min (length, edit.out));
    plan.startSample = samplesOf (in, r);
    plan.endSample = samplesOf (out, r);
    plan.fadeInSamples = samplesOf (edit.fadeIn, r);
    plan.fadeOutSamples = samplesOf (edit.fadeOut, r);
    plan.outputGain = gainOf (normaliseGainDb (audio, edit));

    plan.silenceRampSamples = samplesOf (0.012, r);
    for (const auto& s : edit.silences)
    {
        if (plan.silenceCount >= TakeMixPlan::maxSilences)
            break;
        plan.silences[plan.silenceCount++] = { samplesOf (s.start, r), samplesOf (s.end, r) };
    }

    plan.regionRampSamples = samplesOf (0.02, r);
    for (const auto& g : edit.regions)
    {
        if (g.voiceDb == 0.0f && (g.musicDb == 0.0f || audio.lineCount != 2))
            continue;
        if (plan.regionCount >= TakeMixPlan::maxRegions)
            break;
        plan.regions[plan.regionCount++] = { samplesOf (g.start, r), samplesOf (g.end, r), gainOf (g.voiceDb),
                                             gainOf (g.musicDb) };
    }

    const auto colour = parseMasterColour (edit.master);
    plan.masterPreset = colour.preset;
    plan.masterAmount = colour.amount;
    // Without an active colour the trim argument is ignored and loudnessTrimGain stays 1.
    if (! plan.colourActive())
        return plan;
    plan.masterInputLufs = (float) juce::jlimit (-40.0, 0.0, uncolouredLoudness (audio, edit));
    plan.loudnessTrimGain = gainOf (loudnessTrimDb);
    return plan;
}

TakeMixer::TakeMixer()
{
    colour.updateSettings();
}

void TakeMixer::prepare (double sampleRate)
{
    limiter.prepare (sampleRate);
    limiter.setThreshold (0.8414f);
    limiter.reset();
    // The colour gets 48000 for a rate of 8000 or less. The rate is set before updateSettings and
    // reset run.
    colour.sampleRate = sampleRate > 8000.0 ? sampleRate : 48000.0;
    colour.updateSettings();
    colour.reset();
    // Allocated here so that process need not allocate. The size of this buffer is also the chunk
    // length process works with.
    fadeScratch.assign ((size_t) chunkSamples, 0.0f);
    fastCalls = 0;
}

void TakeMixer::process (const Line* lines, int lineCount, float* outLeft, float* outRight, int numSamples,
                         juce::int64 position, const TakeMixPlan& plan) noexcept
{
    if (numSamples <= 0)
        return;
    // Both paths end in the same limiter, so the delay stays equal and its state carries over when
    // a new plan switches between them.
    if (plan.regionCount <= 0 && ! plan.colourActive())
    {
        ++fastCalls;
        processFast (lines, lineCount, outLeft, outRight, numSamples, position, plan);
        return;
    }
    // Before prepare the scratch is empty; with a chunk of 0 the loop below would not advance.
    const int chunk = (int) fadeScratch.size();
    if (chunk == 0)
        return;
    for (int done = 0; done < numSamples; done += chunk)
    {
        const int n = std::min (chunk, numSamples - done);
        Line part[2];
        for (int l = 0; l < std::clamp (lineCount, 0, 2); ++l)
            part[l] = { lines[l].left + done, lines[l].right + done };
        // The absolute position moves along with the pointers, so a call of 20000 samples runs as
        // 8192, 8192 and 3616 with the gains of one undivided block.
        processChunk (part, lineCount, outLeft + done, outRight + done, n, position + done, plan);
    }
}

void TakeMixer::processFast (const Line* lines, int lineCount, float* outLeft, float* outRight, int n,
                             juce::int64 position, const TakeMixPlan& plan) noexcept
{
    const UsableLines usable (lines, lineCount, n);
    int silence = firstSilenceAfter (plan, position);
    for (int k = 0; k < n; ++k)
    {
        const auto p = position + k;
        // Positions outside the kept range become zeros but still pass through the limiter below.
        // Those zeros push its last delayed samples out, which writeTakeMix needs to get the end
        // of the take.
        if (p < plan.startSample || p >= plan.endSample)
        {
            outLeft[k] = outRight[k] = 0.0f;
            continue;
        }
        const float s = silenceGain (plan, silence, p);
        float l = 0.0f, r = 0.0f;
        if (usable.on[0])
        {
            const float g = s * plan.lineGain[0];
            l += g * lines[0].left[k];
            r += g * lines[0].right[k];
        }
        if (usable.on[1])
        {
            l += plan.lineGain[1] * lines[1].left[k];
            r += plan.lineGain[1] * lines[1].right[k];
        }
        const float g = plan.outputGain * fadeGain (plan, p);
        outLeft[k] = l * g;
        outRight[k] = r * g;
    }
    limiter.process (outLeft, outRight, n);
}

void TakeMixer::configureColour (const TakeMixPlan& plan)
{
    // Called for each coloured chunk, so an unchanged plan must cost little. Exact comparison
    // works because the values are plain copies of the plan's.
    if (colour.preset == plan.masterPreset && colour.amount == plan.masterAmount
        && colour.referenceLufs == plan.masterInputLufs)
        return;
    const bool newPreset = colour.preset != plan.masterPreset;
    colour.preset = plan.masterPreset;
    colour.amount = plan.masterAmount;
    colour.referenceLufs = plan.masterInputLufs;
    colour.updateSettings();
    // A change of amount or reference keeps the running state, so the sound continues; another
    // preset starts from a cleared state.
    if (newPreset)
        colour.reset();
}

void TakeMixer::processChunk (const Line* lines, int lineCount, float* outLeft, float* outRight, int n,
                              juce::int64 position, const TakeMixPlan& plan) noexcept
{
    const bool coloured = plan.colourActive();
    if (coloured)
        configureColour (plan);

    const UsableLines usable (lines, lineCount, n);
    const int regionCount = std::clamp (plan.regionCount, 0, TakeMixPlan::maxRegions);
    const auto ramp = plan.regionRampSamples;
    int silence = firstSilenceAfter (plan, position);
    int region = 0;
    // Region ramps reach outside the region, unlike those of silences. With 48000..96000 and a
    // ramp of 960, a region is looked at from 47040 to 96960, so it is passed over only after end
    // plus ramp.
    while (region < regionCount && plan.regions[region].end + ramp < position)
        ++region;

    for (int k = 0; k < n; ++k)
    {
        const auto p = position + k;
        if (p < plan.startSample || p >= plan.endSample)
        {
            outLeft[k] = outRight[k] = fadeScratch[(size_t) k] = 0.0f;
            continue;
        }
        const float s = silenceGain (plan, silence, p);
        while (region < regionCount && plan.regions[region].end + ramp < p)
            ++region;
        float voice = 1.0f, music = 1.0f;
        // Stops at the first region that begins later, so regions must be ordered by start.
        // Several can apply at once when their ramps meet, and then their gains multiply.
        for (int i = region; i < regionCount && plan.regions[i].start - ramp <= p; ++i)
        {
            const auto& g = plan.regions[i];
            const float weight = regionEdgeGain (p, g.start, g.end, ramp);
            if (weight > 0.0f)
            {
                // Weight 0 gives 1 and weight 1 the full region gain; a gain of 0.5 at weight 0.5
                // gives 0.75.
                voice *= (g.voiceGain - 1.0f) * weight + 1.0f;
                music *= (g.musicGain - 1.0f) * weight + 1.0f;
            }
        }
        float l = 0.0f, r = 0.0f;
        if (usable.on[0])
        {
            const float g = s * plan.lineGain[0] * voice;
            l += g * lines[0].left[k];
            r += g * lines[0].right[k];
        }
        if (usable.on[1])
        {
            const float g = plan.lineGain[1] * music;
            l += g * lines[1].left[k];
            r += g * lines[1].right[k];
        }
        const float fade = fadeGain (plan, p);
        // With a colour the fade waits in fadeScratch until the colour has run, so the colour gets
        // the mix at its unfaded level. Fading first would feed it a level that sinks away from
        // its reference loudness.
        const float g = coloured ? plan.outputGain : plan.outputGain * fade;
        outLeft[k] = l * g;
        outRight[k] = r * g;
        fadeScratch[(size_t) k] = fade;
    }

    if (coloured)
    {
        colour.process (outLeft, outRight, n);
        for (int k = 0; k < n; ++k)
        {
            // The scratch holds 0 outside the kept range, which mutes anything the colour still
            // puts out there. Trim and fade come before the limiter, so it works on the final
            // level.
            const float g = plan.loudnessTrimGain * fadeScratch[(size_t) k];
            outLeft[k] *= g;
            outRight[k] *= g;
        }
    }
    limiter.process (outLeft, outRight, n);
}

bool writeTakeMix (const TakeFiles& files, const TakeMixPlan& plan, const TakeAudio& audio, const TakeMixSink& sink,
                   const TakeMixProgress& progress, juce::String& error)
{
    error.clear();
    const int lineCount = audio.lineCount;
    // The negated comparison also rejects a NaN rate. The line count must match the files, since
    // it decides which of them are opened.
    if (lineCount < 1 || lineCount > 2 || ! (audio.sampleRate > 0.0) || lineCount != files.kind())
    {
        error = TRANS ("This take has no audio file");
        return false;
    }
    std::unique_ptr<juce::AudioFormatReader> readers[2];
    for (int l = 0; l < lineCount; ++l)
    {
        readers[l] = takeAudioFormats (files.lineFile (l));
        if (readers[l] == nullptr)
        {
            error = TRANS ("Can't read %path%").replace ("%path%", files.lineFile (l).getFullPathName());
            return false;
        }
    }

    auto mixer = std::make_unique<TakeMixer>();
    mixer->prepare (audio.sampleRate);
    const auto total = plan.endSample - plan.startSample;
    // An empty range succeeds without a call to the sink, but only once the files could be opened.
    if (total < 1)
        return true;

    constexpr int chunk = TakeMixer::chunkSamples;
    juce::AudioBuffer<float> buffers[2] { { 2, chunk }, { 2, chunk } };
    juce::AudioBuffer<float> output (2, chunk);
    TakeMixer::Line lines[2];
    int latency = mixer->getLatencySamples();
    juce::int64 written = 0;
    // The loop counts delivered samples, not positions, because the output lags by the limiter's
    // latency. With a total of 8192 and a latency of 240, the first round delivers 8192 - 240 =
    // 7952 samples and a second one, from beyond endSample, the remaining 240.
    for (auto position = plan.startSample; written < total; position += chunk)
    {
        for (int l = 0; l < lineCount; ++l)
        {
            if (! readTakeChunk (*readers[l], buffers[l], position, chunk))
            {
                error = TRANS ("Can't read %path%").replace ("%path%", files.lineFile (l).getFullPathName());
                return false;
            }
            lines[l] = { buffers[l].getReadPointer (0), buffers[l].getReadPointer (1) };
        }
        mixer->process (lines, lineCount, output.getWritePointer (0), output.getWritePointer (1), chunk, position, plan);
        // A latency longer than a chunk is used up over several rounds; a round that is skipped
        // whole does not call the sink.
        const int skip = std::min (latency, chunk);
        latency -= skip;
        const int m = (int) std::min<juce::int64> (total - written, chunk - skip);
        if (m > 0)
        {
            if (! sink (output.getReadPointer (0, skip), output.getReadPointer (1, skip), m))
            {
                error = TRANS ("Can't write the file");
                return false;
            }
            written += m;
        }
        // Asked after the last chunk too, with 1.0, so a false there still counts as cancelled.
        if (progress && ! progress ((double) written / (double) total))
        {
            error = TRANS ("Cancelled");
            return false;
        }
    }
    return true;
}

bool searchLoudnessTrim (double target, const std::function<double (double)>& measure, const TakeMixCancel& cancelled,
                         float& loudnessTrimDb)
{
    loudnessTrimDb = 0.0f;
    double b = 0.0, previousB = 0.0, previousE = 0.0;
    for (int pass = 0; pass < 5; ++pass)
    {
        const double e = measure (b);
        // Tested before the result is used: a cancelled pass measures -200, which the next test
        // would take for silence and report as success.
        if (cancelled && cancelled())
            return false;
        if (e <= -70.0)
            return true;
        if (std::abs (target - e) < 0.1)
        {
            loudnessTrimDb = (float) b;
            return true;
        }
        double slope = 1.0;
        // Loudness may rise by less than the trim, as the limiter holds peaks back. For target
        // -14, a pass at 0 dB giving -18 leads to 4 dB; if that gives -15, the slope is 3 / 4 =
        // 0.75 and the next trim 4 + 1 / 0.75 = 5.33 dB. Two nearly equal trims keep slope 1, as
        // their quotient would be meaningless.
        if (pass > 0 && std::abs (b - previousB) > 0.001)
            slope = juce::jlimit (0.2, 1.0, (e - previousE) / (b - previousB));
        const double next = juce::jlimit (-30.0, 30.0, (target - e) / slope + b);
        // The fifth pass uses its computed trim without measuring it again.
        if (pass == 4)
        {
            loudnessTrimDb = (float) next;
            return true;
        }
        previousB = b;
        previousE = e;
        b = next;
    }
    return true;
}

bool measureColouredLoudness (const TakeFiles& files, const TakeEdit& edit, const TakeAudio& audio, float& loudnessTrimDb,
                              juce::String& error, const TakeMixCancel& cancelled)
{
    error.clear();
    loudnessTrimDb = 0.0f;
    const auto colour = parseMasterColour (edit.master);
    if (colour.preset == 0 || ! (colour.amount > 0.0f))
        return true;

    const double target = edit.normalize ? (double) edit.targetLufs : uncolouredLoudness (audio, edit);
    LoudnessMeter meter;
    // One pass mixes the whole kept range with the trial trim and meters it after the limiter, so
    // limiting is part of the result.
    const auto measure = [&] (double trimDb)
    {
        const auto plan = buildTakeMixPlan (edit, audio, (float) trimDb);
        meter.reset (audio.sampleRate, plan.endSample - plan.startSample);
        juce::String passError;
        const bool ok = writeTakeMix (
            files, plan, audio,
            [&meter] (const float* l, const float* r, int n)
            {
                meter.process (l, r, n);
                return true;
            },
            [&cancelled] (double) { return ! (cancelled && cancelled()); }, passError);
        // The pass's error text is dropped. A failed pass ends the search with trim 0 and counts
        // as success, and renderTakeMix goes on to its final write.
        return ok ? meter.integratedLufs() : -200.0;
    };
    if (! searchLoudnessTrim (target, measure, cancelled, loudnessTrimDb))
    {
        error = TRANS ("Cancelled");
        return false;
    }
    return true;
}

bool renderTakeMix (const TakeFiles& files, const TakeEdit& edit, const TakeAudio& audio, const TakeMixSink& sink,
                    const TakeMixProgress& progress, juce::String& error)
{
    error.clear();
    float trimDb = 0.0f;
    const auto colour = parseMasterColour (edit.master);
    // While measuring, progress is called with 0.0 after each chunk, so it stands still but can
    // cancel. A coloured take is read up to six times: five passes at most and the final write.
    if (colour.preset != 0 && colour.amount > 0.0f
        && ! measureColouredLoudness (files, edit, audio, trimDb, error, [&progress] { return progress && ! progress (0.0); }))
        return false;
    return writeTakeMix (files, buildTakeMixPlan (edit, audio, trimDb), audio, sink, progress, error);
}
