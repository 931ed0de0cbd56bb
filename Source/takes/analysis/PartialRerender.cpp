// The partial path of the edited-vocal job: the changed stretch of the note plans and warps, the
// chain input of both edits near it, and a fresh chain from 6 s before the first changed sample
// crossfaded into the stem until it agrees with the old one again.
#include "takes/analysis/EditedVocalRender.h"

#include "dsp/CheckedAudioReader.h"
#include "takes/CompClips.h"
#include "takes/TakeFiles.h"
#include "takes/analysis/HarshnessReducer.h"
#include "takes/analysis/NoteRenderPlan.h"
#include "takes/analysis/NoteShifter.h"
#include "takes/analysis/PitchAnalysisFiles.h"
#include "takes/analysis/VoiceRender.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>

namespace editedvocal
{
namespace
{
using timestretch::SampleRange;

SampleRange unite (SampleRange a, SampleRange b)
{
    // An empty range has to be skipped, since its zero bounds would stretch the result to the
    // start of the take. Otherwise the gap is included: 10..20 and 50..60 give 10..60.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return { std::min (a.start, b.start), std::max (a.end, b.end) };
}

bool isIdentity (const timestretch::TimeWarp& warp)
{
    // A warp without anchors counts as identity too.
    return std::all_of (warp.anchors.begin(), warp.anchors.end(),
                        [] (const timestretch::TimeWarp::Anchor& a) { return a.source == a.edited; });
}

// About 30 ms and always even, so it can be halved exactly: 1440 samples at 48 kHz. The margin
// below then comes to 600 + 1440 = 2040.
juce::int64 warpWindowSamples (double r) { return std::max<juce::int64> (64, 2 * std::lround (0.015 * r)); }
juce::int64 warpMargin (double r) { return std::max<juce::int64> (8, std::lround (0.0125 * r)) + warpWindowSamples (r); }

// Curves of different lengths can be compared this way, the shorter one reading as no edit past
// its end.
float curveValue (const std::vector<float>& curve, size_t i) { return i < curve.size() ? curve[i] : 0.0f; }

bool hasRange (const std::vector<SampleRange>& ranges, const SampleRange& range)
{
    return std::find (ranges.begin(), ranges.end(), range) != ranges.end();
}

// P carried to the edited timeline of one warp, widened by the warped regions it meets.
SampleRange onEditedTimeline (const SampleRange& p, const timestretch::TimeWarp& warp, juce::int64 n, double r)
{
    if (isIdentity (warp))
        return p;
    const auto margin = warpMargin (r);
    // Rounded outwards, then widened by the margin, so that a fractional position never cuts off a
    // touched sample.
    auto lo = std::max<juce::int64> ((juce::int64) std::floor (warp.sourceToEdited ((double) p.start / r) * r) - margin, 0);
    auto hi = std::max (lo, std::min<juce::int64> ((juce::int64) std::ceil (warp.sourceToEdited ((double) p.end / r) * r) + margin, n));
    for (const auto& region : timestretch::warpedRegions (warp, r, n))
    {
        const auto range = timestretch::regionRenderRange (region, r, n);
        if (range.end > lo && range.start < hi)
        {
            // A warped region is rendered as a unit, so touching it takes in its whole render
            // range.
            lo = std::min (lo, range.start);
            hi = std::max (hi, range.end);
        }
    }
    return lo != hi ? SampleRange { lo, hi } : SampleRange {};
}

// The old stem copied beside itself while the window is rendered. Waited for on every way out, and
// the copy deleted unless it was moved over the stem.
class StemCopy
{
public:
    StemCopy (const juce::File& takeFolder, juce::int64 n, double sampleRate)
        : temporary (takeFolder.getChildFile ("analysis").getChildFile ("Vocal (edited).tmp.wav")),
          copying (std::async (std::launch::async, [takeFolder, n, sampleRate] { return copyStemForPatch (takeFolder, n, sampleRate); }))
    {
    }
    ~StemCopy() { discard(); }

    // The copy is whole and checked.
    bool finish() { return copying.valid() && copying.get(); }
    void discard()
    {
        // The wait has to precede the delete, or the copying thread could still be writing the
        // file. Calling this twice is harmless, as the future is cleared.
        if (copying.valid())
            copying.wait();
        copying = {};
        temporary.deleteFile();
    }

private:
    const juce::File temporary;
    std::future<bool> copying;

    JUCE_DECLARE_NON_COPYABLE (StemCopy)
};

bool fallBackToFull (const juce::File& takeFolder, const TakeEdit& next, juce::String& error, const Cancelled& cancelled,
                     const Progress& progress, RenderReport* report, int threads)
{
    return renderEditedVocalFully (takeFolder, next, error, cancelled, progress, report, threads);
}
} // namespace

SampleRange findChangedRange (juce::int64 n, double r, const pitchanalysis::Result& analysis, const TakeEdit& previous,
                              const TakeEdit& next, const KeyScale& key)
{
    if (analysis.frames.empty() || n <= 0)
        return {};
    // Both plans use the same key, so a difference between them comes from the edits alone.
    const auto a = noterender::buildNoteRenderPlan (analysis, key, r, n, previous);
    const auto b = noterender::buildNoteRenderPlan (analysis, key, r, n, next);

    const size_t frames = std::max ({ a.pitchCurve.size(), b.pitchCurve.size(), a.formantCurve.size(), b.formantCurve.size(),
                                      a.gainCurve.size(), b.gainCurve.size() });
    long long first = -1, last = -1;
    for (size_t i = 0; i < frames; ++i)
        if (curveValue (a.pitchCurve, i) != curveValue (b.pitchCurve, i) || curveValue (a.formantCurve, i) != curveValue (b.formantCurve, i)
            || curveValue (a.gainCurve, i) != curveValue (b.gainCurve, i))
        {
            if (first < 0)
                first = (long long) i;
            last = (long long) i;
        }

    // An end of -1 marks that nothing has been found yet.
    auto d = std::numeric_limits<juce::int64>::max();
    juce::int64 e = -1;
    for (const auto* plan : { &a, &b })
    {
        const auto& other = plan == &a ? b : a;
        for (const auto& range : plan->renderRanges)
            if (! hasRange (other.renderRanges, range))
            {
                d = std::min (d, range.start);
                e = std::max (e, range.end);
            }
    }
    if (first >= 0)
    {
        // Curves are linear between frames, so a changed frame also acts on its neighbours'
        // stretches. If only frame 100 differs at 48 kHz, the range is about 11880 to 12240. A
        // change in frame 0 gives a negative start, which is clamped below.
        d = std::min (d, (juce::int64) ((double) (first - 1) * 0.0025 * r));
        e = std::max (e, (juce::int64) ((double) (last + 2) * 0.0025 * r));
    }
    if (e < 0)
        return {};
    // A render range is rendered whole, so one that sticks out widens the result, which may then
    // meet another range. The passes repeat until none sticks out; they end because the bounds
    // only grow towards the ends of a finite list.
    for (bool widened = true; widened;)
    {
        widened = false;
        for (const auto* plan : { &a, &b })
            for (const auto& range : plan->renderRanges)
                if (range.end > d && range.start < e && (range.start < d || range.end > e))
                {
                    d = std::min (d, range.start);
                    e = std::max (e, range.end);
                    widened = true;
                }
    }
    const auto start = std::max<juce::int64> (d, 0);
    return { start, std::max (std::min (e, n), start) };
}

bool prepareWindowVoice (const WindowVoiceContext& context, const TakeEdit& edit, const OfflineChainSettings& settings,
                         const timestretch::TimeWarp& warp, juce::int64 w0, juce::int64 w1, std::vector<float>& out)
{
    const juce::int64 n = context.n;
    const double r = context.sampleRate;
    // The buffer spans the whole take so that positions need no offset, but only w0 .. w1 is
    // prepared for use.
    out.assign ((size_t) n, 0.0f);
    // The harshness stage gets two of its transform frames of finished voice on either side of the
    // window.
    const juce::int64 v = settings.harshReduce > 0.0f ? 2 * ((juce::int64) 1 << harshness::harshFftOrder (r)) : 0;
    juce::int64 F = std::max<juce::int64> (w0 - v, 0);
    juce::int64 G = std::max (std::min (w1 + v, n), F);

    const bool warped = ! isIdentity (warp);
    if (warped)
    {
        juce::int64 h = F, k = G;
        const auto L = warpWindowSamples (r), M = L / 2;
        for (const auto& region : timestretch::warpedRegions (warp, r, n))
        {
            // Covers the run of half-overlapping windows around a region. At 48 kHz L is 1440 and
            // M is 720, so a region of 48000 .. 55200 gives Q = 45840 and S = 59520.
            const auto Q = std::clamp<juce::int64> (region.start - 2 * L + M, 0, n);
            const auto S = std::max (Q, std::clamp<juce::int64> (region.start - 2 * L + M * ((region.end - region.start + 4 * L) / M + 2), 0, n));
            if (S > F && Q < G)
            {
                h = std::min (h, Q);
                k = std::max (k, S);
            }
        }
        // The source margin, 2 * 1441 + 600 = 3482 samples at 48 kHz.
        const auto m = 2 * (warpWindowSamples (r) + 1) + std::max<juce::int64> (8, std::lround (0.0125 * r));
        const auto g = std::clamp<juce::int64> ((juce::int64) std::floor (warp.editedToSource ((double) h / r) * r) - m, 0, n);
        const auto j = std::clamp<juce::int64> ((juce::int64) std::ceil (warp.editedToSource ((double) k / r) * r) + m, 0, n);
        // The bounds serve two timelines: the note renderer reads them as source positions and the
        // warp as edited ones. They therefore have to cover both the window and the source stretch
        // it draws on.
        const auto from = std::min (F, g);
        G = std::max ({ from, G, g, j });
        F = from;
    }

    // Both branches fill the whole take, not just the window, so the warp finds voice wherever it
    // reads.
    if (edit.noteEdits.empty())
        std::copy (context.source, context.source + n, out.begin());
    else if (! noterender::renderNoteEdits (context.source, out.data(), (int) n, r, *context.analysis, edit, context.cancelled,
                                            settings.key, { F, G }, context.threads))
        return false;

    if (warped)
    {
        // The warp reads from a copy because it writes into the same buffer.
        const auto copy = out;
        if (! timestretch::applyTimeWarp (copy.data(), out.data(), (int) n, r, warp, { F, G }, context.cancelled))
            return false;
    }
    if (settings.harshReduce > 0.0f)
        harshness::reduceHarshness (out.data(), out.data(), (int) n, r, settings.harshReduce / 100.0f, w0, w1);
    return true;
}

// Tries to patch the stem and turns to the full render when the old stem doesn't fit, the change
// is too large or the new output never settles. Failures and cancels return false with the reason
// in error.
bool renderEditedVocalPartially (const juce::File& takeFolder, const TakeEdit& previous, const TakeEdit& next,
                                 const OfflineChainSettings& previousSettings, const OfflineChainSettings& nextSettings,
                                 const juce::String& renderKey, juce::String& error, const Cancelled& cancelled,
                                 const Progress& progress, RenderReport* report, int threads)
{
    std::unique_ptr<StemCopy> copy;
    // The background copy is ended first, so it isn't still writing when the full render starts.
    const auto full = [&] {
        if (copy != nullptr)
            copy->discard();
        return fallBackToFull (takeFolder, next, error, cancelled, progress, report, threads);
    };
    const auto cancel = [&error] {
        error = NEEDS_TRANS ("Cancelled");
        return false;
    };
    const auto comp = renderComp (takeFolder, next, error);
    if (comp == juce::File())
        return false;
    const auto stemFile = takeFolder.getChildFile ("analysis").getChildFile ("Vocal (edited).wav");
    auto compReader = mirel::audio::openCheckedAudioReader (comp);
    auto stemReader = mirel::audio::openCheckedAudioReader (stemFile);
    // The old samples can be reused only if the stem is stereo and has the length and rate of the
    // comp; the length must also fit the int counts used further on.
    if (compReader.reader == nullptr || stemReader.reader == nullptr || stemReader.reader->numChannels != 2
        || compReader.frames != stemReader.frames || compReader.reader->sampleRate != stemReader.reader->sampleRate
        || compReader.frames > std::numeric_limits<int>::max()
        || ! isPatchableStem (takeFolder, compReader.frames, compReader.reader->sampleRate))
        return full();

    const double r = compReader.reader->sampleRate;
    const auto n = compReader.frames;
    compReader.reader.reset();
    // Started early so that the file copy runs beside the analysis and rendering.
    copy = std::make_unique<StemCopy> (takeFolder, n, r);
    // The pitch analysis (its file checked against the comped voice's hash) beside the voice's loading.
    juce::String analysisError;
    // The task holds references to locals of this function, so it has to end before they do.
    auto analysing = std::async (std::launch::async, [&takeFolder, &comp, &analysisError, &cancelled] {
        return pitchanalysis::analysePitchJob (takeFolder, comp, analysisError,
                                               [&cancelled] (int) { return cancelled && cancelled(); });
    });
    juce::AudioBuffer<float> voice;
    double voiceRate = 0.0;
    const bool loaded = loadVoiceSource (takeFolder, next, voice, voiceRate, error, cancelled);
    // Fetched before the check of loaded, so the task has finished on every path from here.
    const auto analysis = analysing.get();
    if (! loaded)
        return false;
    // A voice of another length or rate can't be laid sample for sample over the old stem.
    if (voice.getNumSamples() != n || voiceRate != r)
        return full();
    if (! (analysis.sampleRate > 0.0))
    {
        error = analysisError;
        return false;
    }
    if (progress)
        progress (0.1);

    if (report != nullptr)
        *report = RenderReport { RenderReport::Path::partial, {}, -1, -1 };
    // The old stem's frames from windowStart, patched in [patchFrom, patchTo) and written into its copy.
    juce::AudioBuffer<float> edited (2, 1);
    // With both patch bounds at 0 the write below passes an empty patch: the samples stay and only
    // the render key is handed on.
    juce::int64 windowStart = 0, patchFrom = 0, patchTo = 0;
    const auto write = [&] {
        if (progress)
            progress (0.9);
        float* channels[2] = { edited.getWritePointer (0), edited.getWritePointer (1) };
        // Refers to the samples in edited without copying them; the offset turns a take position
        // into a buffer position.
        const juce::AudioBuffer<float> patch (channels, 2, (int) (patchFrom - windowStart), (int) (patchTo - patchFrom));
        if (! copy->finish())
        {
            error = NEEDS_TRANS ("Can't write the edited vocal");
            return false;
        }
        if (! patchStemCopy (takeFolder, patch, patchFrom, n, r, renderKey, error))
            return false;
        if (progress)
            progress (1.0);
        return true;
    };

    const auto warpBefore = voicerender::buildTakeTimeMap (analysis, previous, n, r);
    const auto warpAfter = voicerender::buildTakeTimeMap (analysis, next, n, r);
    SampleRange D;
    const auto P = findChangedRange (n, r, analysis, previous, next, nextSettings.key);
    // The same note change can land in different places before and after, so it is carried through
    // both warps.
    if (! P.isEmpty())
        for (const auto* warp : { &warpBefore, &warpAfter })
            D = unite (D, onEditedTimeline (P, *warp, n, r));
    D = unite (D, timestretch::changedWarpRange (warpAfter, warpBefore, r, n));
    if (report != nullptr)
        report->changed = D;
    if (D.isEmpty())
        return write();

    const auto w0 = std::max<juce::int64> (D.start - (juce::int64) (6 * r) - 1, 0);
    const auto w1 = std::max (std::min<juce::int64> (D.end + (juce::int64) (12 * r) + 1, n), w0);
    WindowVoiceContext context { (int) n, r, voice.getReadPointer (0), &analysis, cancelled, threads };
    std::vector<float> before, after;
    // Both edits are prepared in the same way, so that the exact comparison below shows real
    // differences only.
    if (! prepareWindowVoice (context, previous, previousSettings, warpBefore, w0, w1, before)
        || ! prepareWindowVoice (context, next, nextSettings, warpAfter, w0, w1, after))
        return cancel();
    if (progress)
        progress (0.4);

    // Narrows the estimated range to the first and last sample that really differ in the chain's
    // input.
    juce::int64 f = -1, l = -1;
    for (auto k = D.start; k < D.end; ++k)
        if (before[(size_t) k] != after[(size_t) k])
        {
            if (f < 0)
                f = k;
            l = k;
        }
    if (f < 0)
        return write();
    // When the change spans more than a third of the take, patching is given up for the full
    // render.
    if (l - f > n / 3)
        return full();

    // The chain from s, with the cut-over 50 ms before the first change and the 20 ms crossfade.
    const juce::int64 B = std::clamp (nextSettings.blockSamples, 16, 4096);
    // Starting on a multiple of the block size keeps the blocks on the grid of a run from sample
    // 0. With f = 1000000, B = 480 and 48 kHz, 712000 is rounded down to s = 711840. The cut-over
    // x is then 997600 and the crossfade starts at 996640.
    const auto s = std::max<juce::int64> (f - (juce::int64) (6 * r), 0) / B * B;
    const auto x = std::max (s, f - (juce::int64) (0.05 * r));
    const auto xf = (juce::int64) (0.02 * r);
    const auto stop = std::min<juce::int64> (l + (juce::int64) (12 * r), n);
    const auto need = (juce::int64) (0.5 * r);
    // Rounded up to whole blocks counted from s, but never past the take.
    const auto end = std::min (n, (stop - s + B - 1) / B * B + s);

    // Only the stretch the run can touch is read from the old stem.
    edited.setSize (2, (int) (end - s));
    if (! stemReader.reader->read (&edited, 0, (int) (end - s), s, true, true))
        return full();
    stemReader.reader.reset();
    windowStart = s;
    patchFrom = std::max (s, x - xf);

    // Each block is merged as it comes; the run ends once the new output agrees with the old again.
    float* old[2] = { edited.getWritePointer (0), edited.getWritePointer (1) };
    // The chain writes here and merge carries its samples over to edited, which keeps the old stem
    // available for comparison. The pointers stay valid because neither buffer is resized again.
    juce::AudioBuffer<float> rendered (2, (int) (end - s));
    const float* fresh[2] = { rendered.getReadPointer (0), rendered.getReadPointer (1) };
    juce::int64 agreeing = 0, convergedAt = -1;
    const auto merge = [&] (juce::int64 from, int count) {
        for (auto k = std::max (from, x - xf); k < from + count; ++k)
        {
            const auto at = (size_t) (k - s);
            // The new share rises from 0 at x - xf to almost 1 just before x. A change at the very
            // start of the take leaves no room for this, and the new samples begin at once.
            if (k < x)
            {
                for (int ch = 0; ch < 2; ++ch)
                    old[ch][at] += (fresh[ch][at] - old[ch][at]) * (float) (k - (x - xf)) / (float) xf;
                continue;
            }
            // Agreement is counted only after the last changed input sample, since the outputs may
            // match by chance before it. The old value must be read before it is overwritten
            // below.
            if (k > l)
            {
                const float difference = std::max (std::abs (fresh[0][at] - old[0][at]), std::abs (fresh[1][at] - old[1][at]));
                // One sample at or above the threshold in either channel restarts the count, so
                // half a second in a row must agree, 24000 samples at 48 kHz.
                agreeing = difference < 1e-4f ? agreeing + 1 : 0;
                if (agreeing >= need)
                {
                    convergedAt = k; // the rest of the old stem stays
                    return false;
                }
            }
            for (int ch = 0; ch < 2; ++ch)
                old[ch][at] = fresh[ch][at];
        }
        return true;
    };

    voicerender::ChainRunContext chain;
    chain.sampleRate = r;
    chain.settings = &nextSettings;
    chain.sends = voicerender::regionSendsAtRate (nextSettings, next, r);
    chain.voice = after.data();
    chain.cancelled = cancelled;
    // The run asks before its first block; every further block is asked for here.
    bool stopped = false;
    chain.blockDone = [&] (juce::int64 from, int count) {
        if (! merge (from, count))
            return false;
        // After the last block a cancel is no longer asked for, as the work is done. The flag
        // tells a cancel from the false that merge returns on agreement.
        if (from + count < end && cancelled && cancelled())
        {
            stopped = true;
            return false;
        }
        return true;
    };
    if (! chain.run (s, end, rendered.getWritePointer (0), rendered.getWritePointer (1), {}, end - s) || stopped)
        return cancel();
    if (report != nullptr)
    {
        report->cutOver = x;
        report->agreedAt = convergedAt;
    }
    // Agreement reached only at or after stop counts as running out: the tail did not settle.
    if (! (convergedAt >= 0 && convergedAt < stop) && stop < n)
        return full();
    // The end is exclusive, so the old stem continues from the very sample at which agreement was
    // reached.
    patchTo = convergedAt >= 0 ? convergedAt : end;
    return write();
}
} // namespace editedvocal
