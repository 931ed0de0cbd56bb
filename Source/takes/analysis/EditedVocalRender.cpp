/*
 * Brings a take's edited vocal stem and its render.json up to date with an edit. The job compares
 * render keys and settings, returns at once when the stem is current, and otherwise chooses
 * between a full render and a partial one. A full render goes from voice source through the chain
 * into a buffer and then into a temporary file, while a patch starts from a copy of the stem under
 * the same temporary name. Both end in installStem, which moves the temporary over the stem and
 * writes the key last. As the temporary name is shared, two writes for one take must not overlap.
 */
#include "takes/analysis/EditedVocalRender.h"

#include "dsp/WavFileWriter.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/Files.h"
#include "services/JsonWriter.h"
#include "takes/CompClips.h"
#include "takes/TakeFiles.h"
#include "takes/analysis/PitchAnalysisFiles.h"
#include "takes/analysis/VoiceRender.h"

#include <fcntl.h>
#include <memory>

namespace editedvocal
{
namespace
{
const char* const cantWrite = NEEDS_TRANS ("Can't write the edited vocal");

// The byte offset of the first sample and the length the "data" header declares, which can be more
// than the file really holds.
struct StemLayout
{
    juce::int64 dataStart = 0, dataBytes = 0;
};

// Text is compared because juce::var's own == compares objects by identity, so equal settings held
// in separate objects would look different.
juce::String stableText (const juce::var& value) { return writeJson (value, JsonLayout::oneLine); }

// Pieces are compared in order and with exact equality, so the same pieces in another order count
// as a change and lead to a full render.
bool sameComps (const TakeEdit& a, const TakeEdit& b)
{
    if (a.comps.size() != b.comps.size())
        return false;
    for (size_t i = 0; i < a.comps.size(); ++i)
    {
        const auto &x = a.comps[i], &y = b.comps[i];
        if (x.file != y.file || x.at != y.at || x.start != y.start || x.end != y.end || x.fadeMs != y.fadeMs
            || x.source != y.source || x.punch != y.punch)
            return false;
    }
    return true;
}

// A harmony mixed at zero does not count, so on its own it neither forces a full render nor asks
// for a pitch analysis.
bool rendersHarmonyByNotes (const OfflineChainSettings& s) { return s.voiceFx.harmony > 0 && s.voiceFx.harmonyMix > 0.0f; }

void setPath (RenderReport* report, RenderReport::Path path)
{
    // The whole report is replaced, so no range or position from an earlier run stays in it.
    if (report != nullptr)
        *report = RenderReport { path, {}, -1, -1 };
}

// Where the samples of a WAV file of 2 channels of 32-bit float at the rate lie: false when it is
// another format or has no whole "fmt " chunk before a "data" chunk.
bool readStemLayout (const juce::File& file, double sampleRate, StemLayout& layout)
{
    if (! mirel::platform::isRegularFile (file))
        return false;
    juce::FileInputStream in (file);
    char id[4];
    if (! in.openedOk() || in.read (id, 4) != 4 || std::memcmp (id, "RIFF", 4) != 0)
        return false;
    // Skips the RIFF size without checking it; the walk over the chunks is bounded by the file's
    // real length instead.
    in.setPosition (8);
    if (in.read (id, 4) != 4 || std::memcmp (id, "WAVE", 4) != 0)
        return false;
    const auto size = in.getTotalLength();
    bool format = false;
    while (in.getPosition() + 8 <= size)
    {
        if (in.read (id, 4) != 4)
            return false;
        // Taken as unsigned, or a length of 2 GiB and more would turn negative and send the walk
        // backwards.
        const auto length = (juce::int64) (juce::uint32) in.readInt();
        // Chunks are padded to an even length: one of 5 bytes moves the position on by 6.
        const auto next = in.getPosition() + length + (length & 1);
        if (std::memcmp (id, "fmt ", 4) == 0 && length >= 16 && in.getPosition() + length <= size)
        {
            auto tag = (int) (juce::uint16) in.readShort();
            const int channels = (juce::uint16) in.readShort();
            const auto rate = (juce::uint32) in.readInt();
            in.readInt(); // bytes per second
            const int blockAlign = (juce::uint16) in.readShort(), bits = (juce::uint16) in.readShort();
            // With this tag the real format stands in the sub-format field. The 16 bytes read so
            // far and the 8 skipped lead to byte 24, and a field of 16 bytes there needs the 40
            // asked for.
            if (tag == 0xfffe && length >= 40)
            {
                in.setPosition (in.getPosition() + 8);
                tag = (juce::uint16) in.readShort(); // the sub-format's first two bytes
            }
            format = tag == 3 && channels == 2 && (int) rate == juce::roundToInt (sampleRate) && blockAlign == 8 && bits == 32;
            if (! format)
                return false;
        }
        else if (std::memcmp (id, "data", 4) == 0)
        {
            // The declared length is handed on unchecked; isWholeStem compares it with the frame
            // count and the file's size.
            layout = { in.getPosition(), length };
            return format;
        }
        in.setPosition (next);
    }
    return false;
}

// The stem's samples fill its "data" chunk, which holds n frames and ends the file.
bool isWholeStem (const juce::File& file, juce::int64 n, double sampleRate)
{
    StemLayout layout;
    // A frame takes 8 bytes, so 48000 frames need exactly 384000. The first comparison rejects a
    // stem of another length, the second a truncated file or one with further chunks after the
    // samples.
    return readStemLayout (file, sampleRate, layout) && layout.dataBytes == n * 2 * (juce::int64) sizeof (float)
           && layout.dataStart + layout.dataBytes == file.getSize();
}

// The temporary made the stem and render.json written with the key; the temporary deleted on failure.
bool installStem (const juce::File& analysis, const juce::File& temporary, const juce::String& renderKey,
                  juce::String& error)
{
    const auto stem = analysis.getChildFile ("Vocal (edited).wav");
    const auto keyFile = analysis.getChildFile ("render.json");
    // Set before the first step, so both early returns carry the text; it is cleared once stem and
    // key are in place.
    error = cantWrite;
    // No render.json while the stem is being replaced: a failed move leaves no key that would claim
    // an older stem is current.
    if ((keyFile.exists() && ! keyFile.deleteFile()) || ! mirel::platform::replaceFileAtomically (temporary, stem))
    {
        temporary.deleteFile();
        return false;
    }
    auto* object = new juce::DynamicObject();
    object->setProperty ("key", renderKey);
    // The old key is already gone here, so a failure leaves the new stem without a key rather than
    // with the wrong one.
    if (! mirel::platform::writeFileAtomically (keyFile, writeJson (juce::var (object), JsonLayout::oneLine)))
        return false;
    error.clear();
    return true;
}

// The temporary stem, written whole; false (and the file gone) when any byte did not reach it.
bool writeTemporaryStem (const juce::File& temporary, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    bool written = false;
    {
        mirel::platform::CheckedFileOutputStream stream (temporary, 32768);
        if (stream.openedOk())
        {
            auto writer = mirel::dsp::createWavWriter (stream, sampleRate, 2, 32);
            if (writer != nullptr)
            {
                written = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()) && stream.ok();
                // The writer finishes the header through the stream, so it has to be destroyed
                // before the stream is closed.
                writer.reset(); // the final header
            }
            // close() stands first so that it runs even after a failed write, and its result
            // covers the header as well.
            written = stream.close() && written;
        }
    }
    // A full disk can still leave a header that claims more than the file holds.
    written = written && isWholeStem (temporary, buffer.getNumSamples(), sampleRate);
    if (! written)
        temporary.deleteFile();
    return written;
}
} // namespace

int renderThreads() { return voicerender::chainRenderThreads(); }

bool regionSendsDiffer (const TakeEdit& a, const TakeEdit& b)
{
    const auto x = buildRegionSends (a, 48000.0), y = buildRegionSends (b, 48000.0);
    if (x.size() != y.size())
        return true;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].start != y[i].start || x[i].end != y[i].end || x[i].reverb != y[i].reverb || x[i].echo != y[i].echo)
            return true;
    return false;
}

bool renderEditedVocalJob (const juce::File& takeFolder, const TakeEdit& previous, const TakeEdit& next,
                           juce::String& error, const Cancelled& cancelled, const Progress& progress,
                           RenderReport* report, int threads)
{
    error.clear();
    setPath (report, RenderReport::Path::none);
    const auto nextKey = makeRenderKey (next), previousKey = makeRenderKey (previous);
    // An empty key means there is nothing to render, and a stem already among the resolved files
    // is current. Both are success with the path left at none.
    if (nextKey.isEmpty() || resolveTakeFilesWithEdits (takeFolder, next).vocalEdited)
        return true;

    const auto before = readOfflineChainSettings (takeFolder, previous);
    const auto after = readOfflineChainSettings (takeFolder, next);
    // A patch needs a stem on disk that was made from previous, hence the tests of key and file.
    // The other tests catch changes that are not confined to the notes or timing, such as the
    // chain, the clean-up, the comp or the region sends. One of them is enough for a full render.
    const bool full = previousKey.isEmpty() || readRenderKey (takeFolder) != previousKey
                      || existingTakeFile (takeFolder.getChildFile ("analysis"), "Vocal (edited).wav") == juce::File()
                      || stableText (previous.chain) != stableText (next.chain)
                      || stableText (previous.cleanup) != stableText (next.cleanup) || ! sameComps (previous, next)
                      || before.params.tuneOn != after.params.tuneOn || rendersHarmonyByNotes (after)
                      || regionSendsDiffer (previous, next);
    if (full)
        return renderEditedVocalFully (takeFolder, next, error, cancelled, progress, report, threads);
    return renderEditedVocalPartially (takeFolder, previous, next, before, after, nextKey, error, cancelled, progress,
                                       report, threads);
}

bool renderEditedVocalFully (const juce::File& takeFolder, const TakeEdit& edit, juce::String& error,
                             const Cancelled& cancelled, const Progress& progress, RenderReport* report, int threads)
{
    error.clear();
    setPath (report, RenderReport::Path::none);
    const auto key = makeRenderKey (edit);
    // Repeats the job's test, because this function can also be called directly.
    if (key.isEmpty() || resolveTakeFilesWithEdits (takeFolder, edit).vocalEdited)
        return true;
    // Set before the work begins, so a render that fails or is cancelled is still reported as
    // full.
    setPath (report, RenderReport::Path::full);
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    if (! renderEditedVocalBuffer (takeFolder, edit, buffer, rate, error, cancelled, progress, threads)
        || ! writeEditedVocal (takeFolder, buffer, rate, key, error))
        return false;
    if (progress)
        progress (1.0);
    return true;
}

bool renderEditedVocalBuffer (const juce::File& takeFolder, const TakeEdit& edit, juce::AudioBuffer<float>& buffer,
                              double& sampleRate, juce::String& error, const Cancelled& cancelled,
                              const Progress& progress, int threads)
{
    error.clear();
    juce::AudioBuffer<float> voice;
    if (! loadVoiceSource (takeFolder, edit, voice, sampleRate, error, cancelled))
        return false;
    const auto comp = renderComp (takeFolder, edit, error);
    if (comp == juce::File())
        return false;

    const auto settings = readOfflineChainSettings (takeFolder, edit);
    pitchanalysis::Result analysis;
    // The pitch analysis runs when note edits, note times or a harmony by notes need it. Otherwise
    // the chain receives the empty default result.
    if (! edit.noteEdits.empty() || ! edit.noteTimes.empty() || rendersHarmonyByNotes (settings))
    {
        analysis = pitchanalysis::analysePitchJob (takeFolder, comp, error,
                                                   [&cancelled] (int) { return cancelled && cancelled(); });
        // A result without a positive rate is the sign of failure here; the error text is whatever
        // the analysis left.
        if (! (analysis.sampleRate > 0.0))
            return false;
    }

    const int n = voice.getNumSamples();
    // The caller's buffer may have any size beforehand; it becomes two channels of the voice's
    // length, cleared before the chain writes into it.
    buffer.setSize (2, n);
    buffer.clear();
    const auto floatProgress = [&progress] (float p) {
        if (progress)
            progress ((double) p);
    };
    if (! voicerender::renderVoiceThroughChain (voice.getReadPointer (0), n, sampleRate, analysis, edit, settings,
                                                buffer.getWritePointer (0), buffer.getWritePointer (1), cancelled,
                                                floatProgress, threads))
    {
        // A false from the chain is taken to mean cancellation, so this replaces any earlier text.
        error = NEEDS_TRANS ("Cancelled");
        return false;
    }
    return true;
}

bool writeEditedVocal (const juce::File& takeFolder, const juce::AudioBuffer<float>& buffer, double sampleRate,
                       const juce::String& renderKey, juce::String& error)
{
    const auto analysis = takeFolder.getChildFile ("analysis");
    // Kept in the stem's own folder, since a file can be renamed over another atomically only
    // within one file system.
    const auto temporary = analysis.getChildFile ("Vocal (edited).tmp.wav");
    // The steps run in this order and stop at the first failure: a buffer of the wrong shape
    // touches nothing on disk, and a leftover temporary is removed before the new one is written.
    if (buffer.getNumChannels() != 2 || ! mirel::platform::makeFolderInExistingParent (analysis)
        || (temporary.exists() && ! temporary.deleteFile())
        || ! writeTemporaryStem (temporary, buffer, sampleRate))
    {
        error = cantWrite;
        return false;
    }
    return installStem (analysis, temporary, renderKey, error);
}

bool isPatchableStem (const juce::File& takeFolder, juce::int64 n, double sampleRate)
{
    return isWholeStem (takeFolder.getChildFile ("analysis").getChildFile ("Vocal (edited).wav"), n, sampleRate);
}

bool copyStemForPatch (const juce::File& takeFolder, juce::int64 n, double sampleRate)
{
    const auto analysis = takeFolder.getChildFile ("analysis");
    const auto temporary = analysis.getChildFile ("Vocal (edited).tmp.wav");
    const auto stem = analysis.getChildFile ("Vocal (edited).wav");
    // The stem is checked before the copy and the copy after it: the first check rejects a stem of
    // another length or format, the second a copy that fell short.
    const bool copied = isWholeStem (stem, n, sampleRate) && (! temporary.exists() || temporary.deleteFile())
                        && mirel::platform::copyFileContents (stem, temporary) && isWholeStem (temporary, n, sampleRate);
    if (! copied)
    {
        temporary.deleteFile();
        return false;
    }
    // Its pages on their way to the disk now, not when the move over the stem flushes them.
    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    // This is only a head start. Both zeros together cover the whole file, the call starts the
    // writing without waiting for it, and a file that can't be opened here does not fail the copy.
    if (fd >= 0)
    {
        ::sync_file_range (fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close (fd);
    }
    return true;
}

bool patchStemCopy (const juce::File& takeFolder, const juce::AudioBuffer<float>& frames, juce::int64 at,
                    juce::int64 n, double sampleRate, const juce::String& renderKey, juce::String& error)
{
    const auto analysis = takeFolder.getChildFile ("analysis");
    const auto temporary = analysis.getChildFile ("Vocal (edited).tmp.wav");
    StemLayout layout;
    const auto count = (juce::int64) frames.getNumSamples();
    // Expects the temporary that copyStemForPatch left. The frames must lie wholly inside the
    // stem, as the patch never lengthens it: 50 frames at 100 need n to be at least 150.
    bool written = frames.getNumChannels() == 2 && at >= 0 && at + count <= n && isWholeStem (temporary, n, sampleRate)
                   && readStemLayout (temporary, sampleRate, layout);
    // With no frames to write, the copy is installed as it stands, which gives the unchanged stem
    // its new key.
    if (written && count > 0)
    {
        // Opened without truncation, so the samples outside the patched range keep the values they
        // were copied with.
        const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
        mirel::platform::CheckedFileOutputStream stream (fd, 1 << 16);
        // Frame 1000 begins 8000 bytes after dataStart.
        written = stream.openedOk() && stream.setPosition (layout.dataStart + at * 2 * (juce::int64) sizeof (float));
        const float* channels[2] = { frames.getReadPointer (0), frames.getReadPointer (1) };
        float block[2048];
        for (juce::int64 k = 0; written && k < count; k += 1024)
        {
            // The block holds 1024 interleaved frames, so 2500 frames go out as 1024, 1024 and
            // 452.
            const auto m = (int) std::min<juce::int64> (1024, count - k);
            for (int i = 0; i < m; ++i)
            {
                block[2 * i] = channels[0][k + i];
                block[2 * i + 1] = channels[1][k + i];
            }
            written = stream.write (block, (size_t) m * 2 * sizeof (float));
        }
        // Closed first so that late write errors count, then checked again, because the next step
        // replaces the old stem.
        written = stream.close() && written && isWholeStem (temporary, n, sampleRate);
    }
    if (! written)
    {
        temporary.deleteFile();
        error = cantWrite;
        return false;
    }
    return installStem (analysis, temporary, renderKey, error);
}

bool patchEditedVocal (const juce::File& takeFolder, const juce::AudioBuffer<float>& frames, juce::int64 at,
                       juce::int64 n, double sampleRate, const juce::String& renderKey, juce::String& error)
{
    if (copyStemForPatch (takeFolder, n, sampleRate))
        return patchStemCopy (takeFolder, frames, at, n, sampleRate, renderKey, error);
    // copyStemForPatch only returns false, so the text is supplied here.
    error = cantWrite;
    return false;
}
} // namespace editedvocal
