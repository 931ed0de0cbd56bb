/*
 * Picks the audio a take folder plays and reads it into memory. An edited render stands in for its
 * stem only while the key text stored beside it equals the key built from the present edits, so
 * changed edits fall back to the recorded stem without anything being deleted. The chosen files
 * are opened by openTakeSound, which bounds the length once for the whole-file readers built on
 * it. Apart from the one format manager shared by those opens, no state is kept between calls.
 */
#include "takes/TakeFiles.h"
#include "dsp/OpenedFileInputStream.h"
#include "takes/MusicEdit.h"
#include "dsp/CheckedAudioReader.h"
#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <limits>
#include <mutex>

namespace
{
constexpr juce::int64 maxKeyFileBytes = 16 * 1024 * 1024;

// The text under "key" of a small JSON file, empty when it is missing, unreadable or no text.
juce::String storedKey (const juce::File& file)
{
    // A failed read, a failed parse and a non-object all end as the empty string. That can't pass
    // for a match, since both places that compare keys first require their own key to be
    // non-empty.
    const auto bytes = mirel::platform::readSmallRegularFile (file, maxKeyFileBytes);
    juce::var parsed;
    if (! bytes || parseJsonSafely (*bytes, parsed).failed() || ! isJsonObject (parsed))
        return {};
    const auto key = parsed.getProperty ("key", {});
    return key.isString() ? key.toString() : juce::String();
}

juce::AudioFormatManager& sharedFormats()
{
    static juce::AudioFormatManager formats;
    // The static's construction is thread-safe by itself, but registering is a second step; the
    // flag makes a concurrent first caller wait until the formats are in.
    static std::once_flag registered;
    std::call_once (registered, [] { mirel::audio::registerReadableFormats (formats); });
    return formats;
}
} // namespace

bool TakeFiles::hasLines() const { return vocal.existsAsFile() && backing.existsAsFile(); }

int TakeFiles::kind() const { return hasLines() ? 2 : mix.existsAsFile() ? 1 : 0; }

juce::File TakeFiles::lineFile (int index) const
{
    // One stem alone doesn't count as lines: with a vocal but no backing, index 0 falls through to
    // the mix.
    if (hasLines())
        return index == 0 ? vocal : index == 1 ? backing : juce::File();
    return index == 0 ? mix : juce::File();
}

juce::File existingTakeFile (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File())
        return {};
    const auto file = folder.getChildFile (name);
    return file.existsAsFile() ? file : juce::File();
}

juce::String readRenderKey (const juce::File& takeFolder)
{
    return storedKey (takeFolder.getChildFile ("analysis").getChildFile ("render.json"));
}

TakeFiles resolveTakeFiles (const juce::File& takeFolder)
{
    const auto analysis = takeFolder.getChildFile ("analysis");
    if (takeFolder != juce::File() && (existingTakeFile (analysis, "render.json") != juce::File()
                                       || existingTakeFile (analysis, "music.json") != juce::File()))
        return resolveTakeFilesWithEdits (takeFolder, loadTakeEdit (takeFolder));
    // Nothing can be current without either file: the defaults, under which nothing is read.
    return resolveTakeFilesWithEdits (takeFolder, {});
}

TakeFiles resolveTakeFilesWithEdits (const juce::File& takeFolder, const TakeEdit& edit)
{
    TakeFiles files;
    files.folder = takeFolder;
    files.mix = existingTakeFile (takeFolder, "Mix.wav");
    files.vocal = existingTakeFile (takeFolder, "Vocal (processed).wav");
    files.backing = existingTakeFile (takeFolder, "Backing.wav");
    if (takeFolder == juce::File())
        return files;
    const auto analysis = takeFolder.getChildFile ("analysis");

    // The original stem must exist too, so a leftover render can't turn a take without a vocal
    // into one with lines. The render's existence is tested before its key file is read and
    // parsed.
    const auto key = makeRenderKey (edit);
    if (key.isNotEmpty() && files.vocal != juce::File())
    {
        const auto edited = existingTakeFile (analysis, "Vocal (edited).wav");
        if (edited != juce::File() && readRenderKey (takeFolder) == key)
        {
            files.vocal = edited;
            files.vocalEdited = true;
        }
    }

    if (files.backing != juce::File() && isBackingEditCurrent (takeFolder, edit.music))
    {
        // No existence test is needed here, as isBackingEditCurrent has just found this file.
        files.backing = analysis.getChildFile ("Backing (edited).wav");
        files.backingEdited = true;
    }
    return files;
}

// The key holds only what changes the rendered vocal. Trim, fades, line gains, silences and region
// levels stay out, so changing them keeps the render current. It is compared as text, so name
// order and number formatting must stay the same between writing and checking.
juce::String makeRenderKey (const TakeEdit& edit)
{
    if (! edit.hasRenderEdits())
        return {};
    const auto document = edit.toVar();
    juce::var key (new juce::DynamicObject());
    auto* object = key.getDynamicObject();
    // Changing either number makes the stored keys differ from new ones, so existing renders stop
    // being used.
    object->setProperty ("render", 1);
    object->setProperty ("analysis", 1);
    // An edit that alters the rendered vocal but has no entry here would leave an outdated render
    // in use.
    for (const auto* name : { "noteEdits", "noteSplits", "noteMerges", "chain", "cleanup", "noteTimes", "comps" })
        if (document.hasProperty (name))
            object->setProperty (name, document[name]);
    juce::Array<juce::var> sends;
    // A region from 2 to 5 s with voiceDb -3, reverb 20 and echo 0 adds [2, 5, 20, 0]; with both
    // sends at 0 it adds nothing, whatever its levels.
    for (const auto& r : edit.regions)
        if (r.reverbSend > 0.0f || r.echoSend > 0.0f)
            sends.add (juce::Array<juce::var> { r.start, r.end, (double) r.reverbSend, (double) r.echoSend });
    if (! sends.isEmpty())
        object->setProperty ("regionSends", sends);
    return writeJson (key, JsonLayout::oneLine, 15);
}

bool isBackingEditCurrent (const juce::File& takeFolder, const juce::var& musicEdit)
{
    const auto key = makeMusicKey (musicEdit);
    if (key.isEmpty() || takeFolder == juce::File())
        return false;
    const auto analysis = takeFolder.getChildFile ("analysis");
    return existingTakeFile (analysis, "Backing (edited).wav") != juce::File()
           && storedKey (analysis.getChildFile ("music.json")) == key;
}

TakeSound openTakeSound (const juce::File& file)
{
    TakeSound sound;
    // A FIFO or device would hold the open.
    if (! mirel::platform::isRegularFile (file))
        return sound;
    auto stream = std::make_unique<mirel::audio::OpenedFileInputStream> (file);
    if (! stream->openedOk())
        return sound;
    auto checked = mirel::audio::openCheckedAudioReader (sharedFormats(), std::move (stream));
    sound.damaged = checked.damaged;
    if (checked.reader != nullptr)
    {
        // Overwriting the reader's own length lets later code use lengthInSamples directly and
        // cast it to int.
        checked.reader->lengthInSamples = juce::jmin (checked.frames, longestTakeFrames);
        sound.reader = std::move (checked.reader);
    }
    return sound;
}

std::unique_ptr<juce::AudioFormatReader> takeAudioFormats (const juce::File& file)
{
    return openTakeSound (file).reader;
}

juce::String damagedTakeFileText (const juce::File& file)
{
    return TRANS ("Can't read %file%: it is damaged or too long").replace ("%file%", file.getFileName());
}

bool readWholeTakeFile (const juce::File& file, int channels, juce::AudioBuffer<float>& buffer, double& sampleRate,
                        juce::String& error)
{
    error.clear();
    auto sound = openTakeSound (file);
    auto& reader = sound.reader;
    if (reader == nullptr)
    {
        if (sound.damaged)
            error = damagedTakeFileText (file);
        return false;
    }
    // Asking for 2 channels of a mono file gives 1, and asking for 0 also gives 1.
    channels = juce::jlimit (1, (int) reader->numChannels, channels);
    const auto frames = reader->lengthInSamples;
    // The bound is on frames times channels, written as a division so that it can't overflow: two
    // channels may have up to 1073741824 frames each.
    if (frames < 1 || frames > ((juce::int64) 1 << 31) / channels)
    {
        error = damagedTakeFileText (file);
        return false;
    }
    constexpr int chunk = 1 << 16;
    try
    {
        buffer.setSize (channels, 0);
        juce::int64 done = 0;
        while (done < frames)
        {
            const int n = (int) juce::jmin ((juce::int64) chunk, frames - done);
            // Memory follows the samples read, not the length claimed. For 200000 frames the
            // buffer grows to 65536, 131072 and then 200000, so it ends at exactly the file's
            // length.
            if (done + n > buffer.getNumSamples())
            {
                // Twice what was read so far, so that the copies stay few; never past the length.
                const auto grown = juce::jmin (frames, juce::jmax (done + n, 2 * done));
                // Keeps the samples read so far; the added space isn't cleared because the reads
                // below fill it.
                buffer.setSize (channels, (int) grown, true, false, true);
            }
            // A view into buffer, not a copy. It has to be made anew in each pass, since growing
            // the buffer can move its memory.
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), channels, (int) done, n);
            // A failure here leaves error empty, sampleRate unset and the part already read in
            // buffer, so callers must not use the buffer after false.
            if (! reader->read (&part, 0, n, done, true, channels > 1))
                return false;
            done += n;
        }
    }
    catch (const std::bad_alloc&)
    {
        buffer.setSize (channels, 0);
        error = damagedTakeFileText (file);
        return false;
    }
    sampleRate = reader->sampleRate;
    return true;
}

bool readVoiceFirstChannel (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                            juce::String& error)
{
    return readWholeTakeFile (file, 1, buffer, sampleRate, error);
}

bool readVoiceFirstChannel (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate)
{
    juce::String error;
    return readVoiceFirstChannel (file, buffer, sampleRate, error);
}

// The buffer needs two channels and room for n samples. Clearing covers its whole length, so
// anything beyond n is silent as well.
bool readTakeChunk (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 start, int n)
{
    buffer.clear();
    if (! reader.read (&buffer, 0, n, start, true, true))
        return false;
    if (reader.numChannels == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);
    return true;
}
