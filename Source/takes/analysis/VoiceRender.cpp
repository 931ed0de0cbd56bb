/*
 * Makes a mono working copy of the voice, edits it stage by stage and sends the result through a
 * stereo effect chain. Later stages read what earlier ones left: note edits, then re-timing, then
 * harshness reduction. The harmony stem is rendered apart and added behind the chain.
 * ChainRunContext carries pointers to these buffers into one serial run or several chunk runs,
 * which have a chain and a send renderer of their own. Chunks write into private buffers, and the
 * outputs are filled from them after neighbouring chunks have been compared around their seams.
 */
#include "takes/analysis/VoiceRender.h"

#include "dsp/VoiceChain.h"
#include "takes/analysis/HarmonyByNotes.h"
#include "takes/analysis/HarshnessReducer.h"
#include "takes/analysis/NoteShifter.h"
#include "takes/analysis/NoteSplits.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <system_error>
#include <thread>

namespace voicerender
{
namespace
{
// With blocks of 512 samples this is 262144 samples, about 5.5 s of audio at 48 kHz, between two
// looks at the cancel function.
constexpr int checkEveryBlocks = 512;
// The largest sample difference, about -80 dB of full scale, at which two neighbouring chunks
// still count as the same signal.
constexpr float seamTolerance = 1e-4f;

// For x of zero or more: 1000 with step 512 gives 512 here and 1024 in roundUp, while a multiple
// of the step stays as it is.
juce::int64 roundDown (juce::int64 x, juce::int64 step) { return x - x % step; }
juce::int64 roundUp (juce::int64 x, juce::int64 step) { return (x + step - 1) / step * step; }

// Compares exactly, so the smallest shift of an anchor counts as a warp; an empty anchor list
// counts as the identity.
bool isIdentity (const timestretch::TimeWarp& warp)
{
    return std::all_of (warp.anchors.begin(), warp.anchors.end(),
                        [] (const timestretch::TimeWarp::Anchor& a) { return a.source == a.edited; });
}

// A stretch of the take in absolute samples; sample 0 of audio belongs to start. One thread fills
// it and it is read after the join, so it needs no lock.
struct Chunk
{
    juce::int64 start = 0, end = 0;
    juce::AudioBuffer<float> audio;
    bool ok = false;
};

// The seams of c chunks, each in the quietest 0.1 s within 2 s of the even split.
std::vector<juce::int64> findSeams (const float* voice, juce::int64 n, double r, int c)
{
    const auto twoSeconds = (juce::int64) (2 * r), window = (juce::int64) (0.1 * r), step = std::max<juce::int64> (window / 2, 1);
    // Borders with 0 and n at the ends, so chunk i owns b[i] to b[i + 1]. 60 s in 4 chunks looks
    // for seams around 15, 30 and 45 s.
    std::vector<juce::int64> b ((size_t) c + 1, 0);
    b[(size_t) c] = n;
    for (int i = 1; i < c; ++i)
    {
        const juce::int64 K = i * n / c;
        const auto L = std::max (b[(size_t) i - 1] + twoSeconds, K - twoSeconds);
        const auto U = std::min (K + twoSeconds, n);
        // The even split stays when no window fits between L and U.
        b[(size_t) i] = K;
        if (L + window > U)
            continue;
        double best = 0.0;
        bool found = false;
        for (auto w = L; w + window <= U; w += step)
        {
            double energy = 0.0;
            for (auto k = w; k < w + window; ++k)
                energy += (double) voice[k] * voice[k];
            // The strict comparison keeps the earliest of equally quiet windows, for instance in
            // digital silence.
            if (! found || energy < best)
            {
                best = energy;
                found = true;
                // step is half a window, so the seam falls in the window's middle.
                b[(size_t) i] = w + step;
            }
        }
    }
    return b;
}

// The harshness reducer over the whole voice in place, in one range per thread.
void reduceHarshnessInRanges (std::vector<float>& voice, double r, float strength, int threads)
{
    const auto n = (juce::int64) voice.size();
    // A range gets at least 4 s: 20 s with 8 threads makes 5 ranges, 60 s makes 8.
    const int parts = (int) std::clamp<juce::int64> (n / (juce::int64) (4 * r), 1, std::max (threads, 1));
    if (parts < 2)
    {
        harshness::reduceHarshness (voice.data(), voice.data(), (int) n, r, strength);
        return;
    }
    // The ranges run at the same time and are handed the whole input, so they read an unchanged
    // copy and not samples another thread may just have written.
    const auto input = voice;
    auto part = [&] (int k) {
        // The end of range k is computed like the start of range k + 1, so they meet without gap
        // or overlap even when n isn't divisible by parts.
        harshness::reduceHarshnessRange (input.data(), voice.data(), (int) n, r, strength, k * n / parts, (k + 1) * n / parts);
    };
    std::vector<std::thread> started;
    for (int k = 1; k < parts; ++k)
    {
        try
        {
            started.emplace_back ([&part, k] {
                pthread_setname_np (pthread_self(), "Take harshness");
                part (k);
            });
        }
        catch (const std::system_error&)
        {
            part (k);
        }
    }
    part (0);
    // The threads hold references to part and, through it, to input, so they must end before this
    // function returns.
    for (auto& t : started)
        t.join();
}

// Runs every chunk on a thread of its own ("Take chunk N"); one that can't be started runs here.
void runChunks (std::vector<Chunk>& chunks, const ChainRunContext& context, const Progress& progress)
{
    // Chunk 0 alone reports progress, measured against its own length, and stands for the chunks
    // running beside it. The cancel function is shared, so it must bear calls from several threads
    // at once.
    auto work = [&chunks, &context, &progress] (size_t j) {
        auto& c = chunks[j];
        c.ok = context.run (c.start, c.end, c.audio.getWritePointer (0), c.audio.getWritePointer (1),
                            j == 0 ? progress : Progress(), c.end - c.start);
    };
    std::vector<std::thread> threads;
    std::vector<size_t> here;
    for (size_t j = 0; j < chunks.size(); ++j)
    {
        try
        {
            threads.emplace_back ([&work, j] {
                const auto name = "Take chunk " + std::to_string (j);
                pthread_setname_np (pthread_self(), name.c_str());
                work (j);
            });
        }
        catch (const std::system_error&)
        {
            here.push_back (j);
        }
    }
    // These wait until the loop has started the other threads, so a long chunk here doesn't delay
    // them.
    for (auto j : here)
        work (j);
    for (auto& t : threads)
        t.join();
}
} // namespace

// The absolute position `at` indexes voice, harmony and sends, while offset counts from start and
// indexes the outputs. The chain keeps its state from block to block, so blocks must run in order.
bool runChainRange (const float* voice, juce::int64 start, juce::int64 end, double r, const OfflineChainSettings& settings,
                    float* left, float* right, const Cancelled& cancelled, const Progress& progress,
                    juce::int64 progressTotal, const float* harmonyLeft, const float* harmonyRight, VoiceFxProcessor* sends,
                    const BlockDone& blockDone)
{
    auto chain = std::make_unique<VoiceChain>();
    chain->prepare (r, settings.params.eqBands);
    if (start > 0)
        chain->lfoOffset = start;
    // renderVoiceThroughChain clamps the block size the same way to place its chunk borders; the
    // two must stay equal.
    const int block = std::clamp (settings.blockSamples, 16, 4096);
    std::vector<float> input ((size_t) block);
    juce::int64 index = 0;
    for (auto at = start; at < end; at += block, ++index)
    {
        if (index % checkEveryBlocks == 0)
        {
            if (cancelled && cancelled())
                return false;
            // Runs from 0.2 towards 1, so half of progressTotal reports 0.6; the lower bound of 1
            // avoids a division by zero.
            if (progress)
                progress (0.2f + 0.8f * (float) (at - start) / (float) std::max<juce::int64> (progressTotal, 1));
        }
        const int count = (int) std::min<juce::int64> (block, end - at);
        const auto offset = at - start;
        std::copy (voice + at, voice + at + count, input.begin());
        chain->inputHighPass.processSamples (input.data(), count);
        VoiceChainMeters meters;
        chain->process (input.data(), left + offset, right + offset, count, settings.params, meters);
        // The stem is added behind the chain and before the sends, so the sends work on voice and
        // harmony together.
        if (harmonyLeft != nullptr && harmonyRight != nullptr)
            for (int k = 0; k < count; ++k)
            {
                left[offset + k] += harmonyLeft[at + k];
                right[offset + k] += harmonyRight[at + k];
            }
        if (sends != nullptr && sends->isActive())
            sends->process (left + offset, right + offset, count, at);
        if (blockDone && ! blockDone (at, count))
            break;
    }
    return true;
}

bool ChainRunContext::run (juce::int64 start, juce::int64 end, float* left, float* right, const Progress& progress,
                           juce::int64 progressTotal) const
{
    // A renderer per run, prepared for its start, keeps chunks on different threads from sharing
    // effect state.
    auto renderer = std::make_unique<VoiceFxProcessor>();
    renderer->prepare (sampleRate, settings->voiceFx, sends, start);
    return runChainRange (voice, start, end, sampleRate, *settings, left, right, cancelled, progress, progressTotal,
                          harmonyLeft, harmonyRight, renderer.get(), blockDone);
}

std::vector<RegionSend> regionSendsAtRate (const OfflineChainSettings& settings, const TakeEdit& edit, double r)
{
    return r == settings.regionSendsRate ? settings.regionSends : buildRegionSends (edit, r);
}

timestretch::TimeWarp buildTakeTimeMap (const pitchanalysis::Result& analysis, const TakeEdit& edit, juce::int64 n, double r)
{
    const double duration = r > 0.0 ? (double) n / r : 0.0;
    // The warp is built on the notes after splits and merges, not on the raw analysis.
    if (! edit.noteTimes.empty() && analysis.sampleRate > 0.0)
        return timestretch::buildTimeWarp (pitchanalysis::applyNoteSplitsAndMerges (analysis, edit), edit, duration);
    timestretch::TimeWarp identity;
    identity.anchors = { { 0.0, 0.0 }, { duration, duration } };
    return identity;
}

int chainRenderThreads() { return noterender::noteRenderThreads(); }

bool renderVoiceThroughChain (const float* source, int n, double r, const pitchanalysis::Result& analysis,
                              const TakeEdit& edit, const OfflineChainSettings& settings, float* left, float* right,
                              const Cancelled& cancelled, const Progress& progress, int threads)
{
    if (n <= 0)
        return ! (cancelled && cancelled());
    const bool analysed = analysis.sampleRate > 0.0;
    std::vector<float> voice (source, source + n);

    if (! edit.noteEdits.empty() && analysed
        && ! noterender::renderNoteEdits (source, voice.data(), n, r, analysis, edit, cancelled, settings.key, {}, threads))
        return false;

    if (! edit.noteTimes.empty() && analysed)
    {
        const auto warp = buildTakeTimeMap (analysis, edit, n, r);
        if (! isIdentity (warp))
        {
            // The warp reads from one buffer while writing another, and voice must already hold
            // the source where no region is rendered. The empty range asks for every region.
            const auto copy = voice;
            if (! timestretch::applyTimeWarp (copy.data(), voice.data(), n, r, warp, {}, cancelled))
                return false;
        }
    }

    const float strength = settings.harshReduce / 100.0f;
    if (settings.harshReduce > 0.0f)
        reduceHarshnessInRanges (voice, r, strength, threads);

    juce::AudioBuffer<float> harmony;
    // A harmony of 0 is off, and the values above it are passed on less one, so 1 selects index 0.
    if (settings.voiceFx.harmony > 0 && settings.voiceFx.harmonyMix > 0.0f && analysed)
    {
        std::vector<float> notes ((size_t) n, 0.0f);
        if (! noterender::renderHarmonyByNotes (source, notes.data(), n, r, analysis, edit, settings.key,
                                                settings.voiceFx.harmony - 1, cancelled, threads))
            return false;
        if (settings.harshReduce > 0.0f)
            reduceHarshnessInRanges (notes, r, strength, threads);
        // The stem passes the chain with tuning and the chain's own harmony off. It gets no sends
        // here, because the main run adds it before the sends and they would act twice.
        auto plain = settings;
        plain.params.tuneOn = false;
        plain.params.harmonyOn = false;
        harmony.setSize (2, n);
        if (! runChainRange (notes.data(), 0, n, r, plain, harmony.getWritePointer (0), harmony.getWritePointer (1),
                             cancelled, progress, n, nullptr, nullptr, nullptr))
            return false;
        // A mix of 100 gives a gain of 0.8, a mix of 50 gives 0.4.
        harmony.applyGain (settings.voiceFx.harmonyMix * 0.8f / 100.0f);
    }

    ChainRunContext context;
    context.sampleRate = r;
    context.settings = &settings;
    context.sends = regionSendsAtRate (settings, edit, r);
    context.voice = voice.data();
    context.cancelled = cancelled;
    if (harmony.getNumChannels() == 2)
    {
        context.harmonyLeft = harmony.getReadPointer (0);
        context.harmonyRight = harmony.getReadPointer (1);
    }

    // A chunk needs at least 12 s: 60 s with 8 threads gives 5 chunks, 20 s gives 1 and so a
    // serial run.
    const int c = (int) std::min<juce::int64> ((juce::int64) (n / (12.0 * r)), threads);
    auto serial = [&] { return context.run (0, n, left, right, progress, n); };
    if (settings.params.harmonyOn || settings.params.voiceFxMode == 10 || c < 2)
        return serial();

    const auto seams = findSeams (voice.data(), n, r, c);
    const juce::int64 block = std::clamp (settings.blockSamples, 16, 4096);
    const auto lead = (juce::int64) (6 * r), tail = (juce::int64) (0.25 * r);
    std::vector<Chunk> chunks ((size_t) c);
    for (int j = 0; j < c; ++j)
    {
        auto& chunk = chunks[(size_t) j];
        // Rounding to the block grid gives a chunk the same block borders as the serial run. At 48
        // kHz with blocks of 512, a seam at 720000 less 288000 is 432000, rounded down to 431616.
        chunk.start = j == 0 ? 0 : roundDown (std::max<juce::int64> (seams[(size_t) j] - lead, 0), block);
        chunk.end = j == c - 1 ? n : std::min<juce::int64> (roundUp (seams[(size_t) j + 1] + tail, block), n);
        chunk.audio.setSize (2, (int) (chunk.end - chunk.start));
    }
    runChunks (chunks, context, progress);
    if (! std::all_of (chunks.begin(), chunks.end(), [] (const Chunk& ch) { return ch.ok; }))
        return false;

    float largest = 0.0f;
    for (int j = 1; j < c; ++j)
    {
        const auto& before = chunks[(size_t) j - 1];
        const auto& after = chunks[(size_t) j];
        const auto b = seams[(size_t) j];
        // Compares up to 0.25 s on both sides of the seam, limited to what both chunks hold.
        const auto from = std::max ({ b - tail, before.start, after.start }), to = std::min ({ b + tail, before.end, after.end });
        for (int ch = 0; ch < 2; ++ch)
            for (auto k = from; k < to; ++k)
                largest = std::max (largest, std::abs (before.audio.getSample (ch, (int) (k - before.start))
                                                       - after.audio.getSample (ch, (int) (k - after.start))));
    }
    // left and right are still untouched here, and the serial run fills them from the prepared
    // voice without repeating the earlier stages.
    if (! (largest <= seamTolerance))
        return serial();

    const auto fade = std::max<juce::int64> ((juce::int64) (0.02 * r), 1);
    float* out[2] = { left, right };
    for (int j = 0; j < c; ++j)
    {
        const auto& chunk = chunks[(size_t) j];
        const auto from = seams[(size_t) j], to = seams[(size_t) j + 1];
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* q = chunk.audio.getReadPointer (ch);
            // A chunk delivers from its seam to the next one; its lead-in is never copied out.
            std::copy (q + (from - chunk.start), q + (to - chunk.start), out[ch] + from);
            if (j == 0)
                continue;
            const auto& before = chunks[(size_t) j - 1];
            const float* p = before.audio.getReadPointer (ch);
            for (auto k = from; k < std::min ({ from + fade, to, before.end }); ++k)
            {
                const float a = p[k - before.start], bq = q[k - chunk.start];
                // At the seam the earlier chunk counts fully and then gives way: at 48 kHz the
                // fade is 960 samples, with equal shares after 480.
                out[ch][k] = a + (bq - a) * (float) (k - from) / (float) fade;
            }
        }
    }
    return true;
}
} // namespace voicerender
