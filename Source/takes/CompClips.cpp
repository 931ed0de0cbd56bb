/*
 * Replaces stretches of one take's vocal with another take's and renders the result. On the
 * writing side, two aligned dry vocals are read, the cuts are moved to quiet spots, and the other
 * take's samples go into a clip file described by a TakeEdit::Comp, which compStretchFromTake also
 * saves in the take's document. On the rendering side, the clips are crossfaded over a copy of the
 * dry vocal, and the result is kept under a key built from its inputs. The dry recordings are only
 * read. Functions that fail return false or an empty file, and those that take an error string
 * explain why in it.
 */
#include "takes/CompClips.h"

#include "dsp/CheckedAudioReader.h"
#include "dsp/WavFileWriter.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/Files.h"
#include "platform/SafePaths.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace
{
// Extra sound kept on each side of the cuts. Half a crossfade lies outside its cut, at most 100 ms
// with the longest fade applyComps allows, so 250 ms covers it.
constexpr double clipMarginSeconds = 0.25;
constexpr int maxNameDraws = 1000;

juce::uint32 systemRandom() { return (juce::uint32) juce::Random::getSystemRandom().nextInt(); }
juce::Time localClock() { return juce::Time::getCurrentTime(); }

// Atomic, so that the sources can be replaced while another thread is naming a clip.
std::atomic<CompClipRandom> clipRandom { &systemRandom };
std::atomic<CompClipClock> clipClock { &localClock };

// Makes the clip's file, empty, only under a name no file has yet: drawing new hex characters
// until one is free. The empty file when none could be made.
juce::File reserveClipFile (const juce::File& folder, bool punch)
{
    if (! mirel::platform::makeFolderInExistingParent (folder))
        return {};
    const auto stamp = clipClock.load()().formatted ("%Y%m%d-%H%M%S");
    for (int draw = 0; draw < maxNameDraws; ++draw)
    {
        // Keeps the first four hex digits: 0x1a2b3c4d gives "1a2b".
        const auto hex = juce::String::toHexString ((juce::int64) clipRandom.load()()).substring (0, 4);
        const auto file = folder.getChildFile ((punch ? "punch-" : "comp-") + stamp + "-" + hex + ".wav");
        // O_EXCL makes the test for an existing file and its creation one step, so two writers
        // can't both get the same name.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::close (fd);
            // The empty file stays to hold the name; the caller has to replace it or delete it.
            return file;
        }
        // Only a taken name is worth another draw. A missing permission or a full disk would fail
        // for the next name too.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// The comp's clip inside the take folder: a regular file whose real path lies there.
juce::File clipFileOf (const juce::File& take, const TakeEdit::Comp& comp)
{
    const auto file = mirel::platform::safeChildFile (take, comp.file);
    return mirel::platform::isInsideFolder (file, take) ? file : juce::File();
}

// The first channel of a clip, whole.
bool readClip (const juce::File& file, double sampleRate, std::vector<float>& clip)
{
    auto checked = mirel::audio::openCheckedAudioReader (file);
    // Rates must match exactly because nothing is resampled here. The length is checked before the
    // buffer is allocated.
    if (checked.reader == nullptr || checked.reader->sampleRate != sampleRate || checked.frames > maxWholeWavSamples)
        return false;
    try
    {
        juce::AudioBuffer<float> buffer (1, (int) checked.frames);
        if (! checked.reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, false))
            return false;
        clip.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// Sums up what the rendered vocal depends on: the dry file's size and time, and each clip's name,
// size, position, cuts and fade. One clip adds, for example,
// "|comp/x.wav:288044:84000:2.000000:3.000000:20.000". A clip that can't be resolved counts as
// size 0. The source and punch fields are left out because they don't affect the sound.
juce::String compKey (const juce::File& take, const TakeEdit& document)
{
    const auto dry = take.getChildFile ("Vocal (dry).wav");
    auto key = juce::String (dry.getSize()) + ":" + juce::String (dry.getLastModificationTime().toMilliseconds());
    for (const auto& c : document.comps)
    {
        const auto clip = mirel::platform::safeChildFile (take, c.file);
        key << "|" << c.file << ":" << juce::String (clip != juce::File() ? clip.getSize() : 0) << ":" << juce::String (c.at)
            << ":" << juce::String (c.start, 6) << ":" << juce::String (c.end, 6) << ":"
            << juce::String ((double) c.fadeMs, 3);
    }
    return key;
}

// A take's document saved with the comp; an unreadable "take.json" is kept aside first, never
// overwritten.
bool saveWithComp (const juce::File& take, const TakeEdit::Comp& comp)
{
    const auto file = take.getChildFile ("take.json");
    if (file.exists())
    {
        juce::var parsed;
        if (parseJsonFile (file, parsed).failed() || ! isJsonObject (parsed))
            if (mirel::platform::keepBrokenFileAside (file) == juce::File())
                return false;
    }
    // Loaded only after the check above, so a readable document keeps its earlier edits and gains
    // this comp.
    auto document = loadTakeEdit (take);
    document.addComp (comp);
    return document.save (take);
}
} // namespace

// Passing null for either source restores its default.
void setCompClipNameSources (CompClipRandom random, CompClipClock clock)
{
    clipRandom.store (random != nullptr ? random : &systemRandom);
    clipClock.store (clock != nullptr ? clock : &localClock);
}

// Looks up to 150 ms either side of the time for the 10 ms window that is quietest in both takes,
// and returns its centre in seconds of take a. At 48000 Hz that is a reach of 7200 samples,
// windows of 480 and steps of 120. Sample i of a corresponds to sample i - offset of b.
double findQuietCut (const std::vector<float>& a, const std::vector<float>& b, juce::int64 offset, double sampleRate,
                     double time)
{
    const auto c = (juce::int64) std::llround (time * sampleRate);
    const auto reach = (juce::int64) (0.15 * sampleRate);
    const auto w = juce::jmax ((juce::int64) 1, (juce::int64) (0.01 * sampleRate));
    const auto step = juce::jmax ((juce::int64) 1, w / 4);
    // Limits the range to samples that exist, as a window may hang over either end of a take.
    const auto energy = [] (const std::vector<float>& x, juce::int64 from, juce::int64 to) {
        from = juce::jmax (from, (juce::int64) 0);
        to = juce::jmin (to, (juce::int64) x.size());
        double sum = 0.0;
        for (auto i = from; i < to; ++i)
            sum += (double) x[(size_t) i] * (double) x[(size_t) i];
        return sum;
    };
    juce::int64 bestCentre = c;
    double bestCost = 0.0;
    bool tried = false;
    for (auto e = c - reach; e <= c + reach - w; e += step)
    {
        const double ea = energy (a, e, e + w);
        const double eb = energy (b, e - offset, e - offset + w);
        const double distance = (double) std::abs (e + w / 2 - c) / (double) juce::jmax ((juce::int64) 1, reach);
        // The louder take decides, since a cut must be quiet in both. Distance adds up to a tenth:
        // a window 100 ms away with energy 0.95 costs about 1.01 and loses to one at the wanted
        // time with 1.0, but with 0.9 it costs 0.96 and wins.
        const double cost = juce::jmax (ea, eb) * (1.0 + 0.1 * distance);
        if (! tried || cost < bestCost)
        {
            tried = true;
            bestCost = cost;
            bestCentre = e + w / 2;
        }
    }
    return (double) bestCentre / sampleRate;
}

// Writes mono 32-bit samples to a sibling such as "x.tmp.wav" and then puts it in place of the
// target, so a failed write leaves the old file as it was. A count of 0 is allowed, even with null
// samples.
bool writeWavAtomically (const juce::File& file, const float* samples, int count, double sampleRate)
{
    if (file == juce::File() || count < 0 || (samples == nullptr && count > 0) || ! file.getParentDirectory().createDirectory())
        return false;
    const auto temporary = file.getSiblingFile (file.getFileNameWithoutExtension() + ".tmp.wav");
    if (temporary.exists() && ! temporary.deleteFile())
        return false;
    bool written = false;
    {
        mirel::platform::CheckedFileOutputStream stream (temporary, 32768);
        if (stream.openedOk())
        {
            auto writer = mirel::dsp::createWavWriter (stream, sampleRate, 1, 32);
            if (writer != nullptr)
            {
                const float* channels[] = { samples };
                written = writer->writeFromFloatArrays (channels, 1, count) && stream.ok();
                // Must come before the stream is closed, as the writer completes the header
                // through it when destroyed.
                writer.reset(); // the final header
            }
            // close() stands first so that it runs even after a failed write; its own failure also
            // counts.
            written = stream.close() && written;
        }
    }
    if (written && mirel::platform::replaceFileAtomically (temporary, file))
        return true;
    temporary.deleteFile();
    return false;
}

// Fills comp only on success; every failure sets error and leaves comp untouched.
bool writeCompSegment (const juce::File& thisTake, const juce::File& otherTake, const TakeAlignment& alignment,
                       double start, double end, bool punch, TakeEdit::Comp& comp, juce::String& error)
{
    if (! alignment.ok)
    {
        error = alignment.error.isNotEmpty() ? alignment.error : juce::String (NEEDS_TRANS ("The takes are not aligned"));
        return false;
    }
    std::vector<float> a, b;
    double rateA = 0.0, rateB = 0.0;
    juce::String tooLong;
    if (! readWholeWav (thisTake.getChildFile ("Vocal (dry).wav"), a, rateA, &tooLong)
        || ! readWholeWav (otherTake.getChildFile ("Vocal (dry).wav"), b, rateB, &tooLong))
    {
        error = tooLong.isNotEmpty() ? tooLong : juce::String (NEEDS_TRANS ("A take has no Vocal (dry).wav"));
        return false;
    }
    // The alignment offset is one count of samples for both takes, which only makes sense at a
    // single rate.
    if (rateA != rateB)
    {
        error = NEEDS_TRANS ("The takes were recorded at different sample rates");
        return false;
    }
    const double rate = rateA;
    const double lengthSeconds = (double) a.size() / rate;
    // An infinite time would clamp to an end of the take and look valid, so the check below also
    // tests start and end as they were given.
    const auto clampToTake = [lengthSeconds] (double t) { return t < 0.0 ? 0.0 : juce::jmin (t, lengthSeconds); };
    const double s = clampToTake (start), e = clampToTake (end);
    // A tolerance of a nanosecond, so that 0.05 s given as two decimal times is not refused.
    if (! std::isfinite (start) || ! std::isfinite (end) || e - s < 0.05 - 1.0e-9)
    {
        error = NEEDS_TRANS ("Select a longer stretch");
        return false;
    }

    const auto offset = alignment.vocalOffsetSamples;
    // With an offset of 4800 at 48000 Hz, a cut at 2.0 s in this take lies at 1.9 s in the other.
    // The coverage test below uses the moved cuts, not the requested times, and leaves the clip's
    // margins out.
    const double cutIn = findQuietCut (a, b, offset, rate, s);
    const double cutOut = findQuietCut (a, b, offset, rate, e);
    if (cutIn - (double) offset / rate < 0.0 || cutOut - (double) offset / rate > (double) b.size() / rate)
    {
        error = NEEDS_TRANS ("The other take does not cover this stretch");
        return false;
    }
    // Cuts that moved past each other would make a comp that the document drops.
    if (! (cutIn < cutOut))
    {
        error = NEEDS_TRANS ("Select a longer stretch");
        return false;
    }

    const auto lenA = (juce::int64) a.size(), lenB = (juce::int64) b.size();
    // Cuts at 2.0 and 3.0 s at 48000 Hz give samples 84000 to 156000, a clip of 72000. Near the
    // ends of this take the margin is cut short.
    const auto first = juce::jmax ((juce::int64) 0, (juce::int64) std::floor ((cutIn - clipMarginSeconds) * rate));
    const auto last = juce::jmin ((juce::int64) std::ceil ((cutOut + clipMarginSeconds) * rate), lenA);
    // Starts as silence, so margin that the other take doesn't reach stays silent.
    std::vector<float> clip ((size_t) juce::jmax ((juce::int64) 0, last - first), 0.0f);
    for (juce::int64 i = 0; i < (juce::int64) clip.size(); ++i)
    {
        const auto at = first + i - offset;
        if (at >= 0 && at < lenB)
            clip[(size_t) i] = b[(size_t) at];
    }

    const auto file = reserveClipFile (thisTake.getChildFile ("comp"), punch);
    if (file == juce::File() || ! writeWavAtomically (file, clip.data(), (int) clip.size(), rate))
    {
        // Otherwise the empty file that held the name would stay behind in the folder.
        if (file != juce::File())
            file.deleteFile();
        error = NEEDS_TRANS ("Can't write the comp file");
        return false;
    }
    comp = {};
    comp.file = "comp/" + file.getFileName();
    // The clip's first sample in this take's timeline; applyComps subtracts it to find its place
    // in the clip. The start and end below are the moved cuts.
    comp.at = first;
    comp.start = cutIn;
    comp.end = cutOut;
    comp.fadeMs = 20.0f;
    comp.source = otherTake.getFileName();
    comp.punch = punch;
    return true;
}

bool compStretchFromTake (const CompStretchRequest& request, const juce::File& otherTake, TakeEdit::Comp& comp,
                          TakeAlignment& alignment, juce::String& error)
{
    // An end before the start becomes an empty stretch for the alignment; writeCompSegment later
    // refuses the original pair as too short.
    const double stretch[2] = { request.start, juce::jmax (request.end, request.start) };
    alignment = alignTakesByBacking (request.take, otherTake, stretch);
    if (! alignment.ok)
    {
        error = alignment.error;
        return false;
    }
    if (! writeCompSegment (request.take, otherTake, alignment, request.start, request.end, true, comp, error))
        return false;
    // The document is saved after the clip is written, so it doesn't name a clip that has yet to
    // be made.
    if (! saveWithComp (request.take, comp))
    {
        error = NEEDS_TRANS ("Can't save take.json");
        return false;
    }
    return true;
}

// Mixes into the buffer in place and in document order, so where comps overlap a later one is laid
// over the earlier result. If it fails midway, earlier comps are already mixed in and the buffer
// has to be discarded.
bool applyComps (const juce::File& take, const TakeEdit& document, float* buffer, int length, double sampleRate,
                 juce::String& error)
{
    const double pi = juce::MathConstants<double>::pi;
    // Limits a clip position read from the document so that i - at can't overflow. A position this
    // far out lies beyond any buffer an int can measure, so the limit doesn't change what is
    // heard.
    constexpr juce::int64 farAway = (juce::int64) 1 << 40;
    std::vector<float> clip;
    for (const auto& c : document.comps)
    {
        const auto file = clipFileOf (take, c);
        if (file == juce::File() || ! readClip (file, sampleRate, clip))
        {
            error = juce::String (NEEDS_TRANS ("A comp file of this take is missing: ")) + c.file;
            return false;
        }
        // A fade of 20 ms at 48000 Hz is 960 samples, centred on the cut: 480 before it and 480
        // after.
        const double fade = juce::jlimit (1.0, 200.0, (double) c.fadeMs) / 1000.0 * sampleRate;
        const double f0 = sampleRate * c.start - fade / 2.0;
        const double f1 = sampleRate * c.end + fade / 2.0;
        // Clamped while still floating point, so that the casts to integers below stay within the
        // buffer.
        const double from = juce::jmax (0.0, std::floor (f0)), to = juce::jmin (std::ceil (f1), (double) length);
        if (! (from < to))
            continue;
        const auto at = juce::jlimit (-farAway, farAway, c.at);
        const auto clipLength = (juce::int64) clip.size();
        for (auto i = (juce::int64) from; i < (juce::int64) to; ++i)
        {
            const auto k = i - at;
            const double x = k >= 0 && k < clipLength ? clip[(size_t) k] : 0.0;
            // The smaller of the rising and falling ramps. It reaches 1 only if the stretch is at
            // least as long as the fade: 10 ms with a 20 ms fade peaks at 0.75.
            const double g = juce::jmin (juce::jlimit (0.0, 1.0, ((double) i - f0) / fade),
                                         juce::jlimit (0.0, 1.0, (f1 - (double) i) / fade));
            // An equal-power crossfade: the squares of the two gains add up to 1. At the cut
            // itself g is 0.5 and both are about 0.707.
            buffer[i] = (float) (std::sin (g * pi / 2.0) * x + std::cos (g * pi / 2.0) * (double) buffer[i]);
        }
    }
    return true;
}

juce::File renderComp (const juce::File& take, const TakeEdit& document, juce::String& error)
{
    const auto dry = take.getChildFile ("Vocal (dry).wav");
    // Without comps the dry recording itself is returned, so callers must not write to the result.
    if (document.comps.empty())
        return dry;
    const auto analysis = take.getChildFile ("analysis");
    const auto target = analysis.getChildFile ("Vocal (comp).wav");
    const auto json = analysis.getChildFile ("comp.json");
    // Taken before any audio is read, so a dry vocal replaced during the render no longer matches
    // this key on the next call.
    const auto key = compKey (take, document);

    juce::var stored;
    if (target.existsAsFile() && parseJsonFile (json, stored).wasOk() && isJsonObject (stored)
        && stored.getProperty ("key", {}).isString() && stored["key"].toString() == key)
        return target;

    std::vector<float> vocal;
    double rate = 0.0;
    juce::String tooLong;
    if (! readWholeWav (dry, vocal, rate, &tooLong))
    {
        error = tooLong.isNotEmpty() ? tooLong : juce::String (NEEDS_TRANS ("This take has no readable Vocal (dry).wav"));
        return {};
    }
    if (! applyComps (take, document, vocal.data(), (int) vocal.size(), rate, error))
        return {};
    // Without its key a half-made or stale vocal never counts as current. A take deleted meanwhile
    // gets no folder again.
    json.deleteFile();
    if (! mirel::platform::makeFolderInExistingParent (analysis)
        || ! writeWavAtomically (target, vocal.data(), (int) vocal.size(), rate))
    {
        error = NEEDS_TRANS ("Can't write the comped vocal");
        return {};
    }
    juce::var written (new juce::DynamicObject());
    written.getDynamicObject()->setProperty ("key", key);
    // Written last and its result is not checked: without a stored key the finished vocal is still
    // returned, and the next call renders it again.
    mirel::platform::writeFileAtomically (json, writeJson (written, JsonLayout::multiLine));
    return target;
}
