/*
 * Manages the sound pads and the previews of library sounds. The lists pads and samples run in
 * parallel, so an edit must change both at the same index before publishSamples copies the samples
 * into the engine's slots. A pad's source is either "lib:" plus a library id or the path of a
 * sound file. Slow loads finish later through a callback that finds its pad by generation number.
 * Previews use their own engine slots and leave the pads untouched.
 */
#include "quick/QuickActions.h"

#include "sfx/PkLibrary.h"
#include "sfx/SoundDataFolders.h"

namespace
{
constexpr double maxPadSeconds = 60.0;

struct DefaultPad
{
    const char* id;
    char digit;
};

// Library ids with the digit that plays them together with Ctrl+Alt. Digit 0 is absent because
// setDefaultKeys gives it to stop-all.
const DefaultPad defaultPads[] = { { "vo-tay", '1' }, { "cuoi-2", '2' }, { "cuoi-ha-he", '3' }, { "wow", '4' },
                                   { "ban-sung", '5' }, { "tat", '6' }, { "win-pk-1", '7' }, { "qua-keu", '8' } };

bool liesInSoundsFolder (const juce::File& file)
{
    return file.isAChildOf (QuickActions::soundsFolder());
}

// A free file in the folder for this stem and extension: "clap.wav", then "clap2.wav", ...;
// a stem ending in a digit gets an underscore first ("take1_2.wav").
juce::File freeChild (const juce::File& folder, const juce::String& stem, const juce::String& extension)
{
    auto candidate = folder.getChildFile (stem + extension);
    // Without the underscore, the second copy of "take1" would become "take12" and read as another
    // take.
    const auto joiner = stem.isNotEmpty() && juce::CharacterFunctions::isDigit (stem.getLastCharacter()) ? "_" : "";
    for (int n = 2; candidate.exists(); ++n)
        candidate = folder.getChildFile (stem + joiner + juce::String (n) + extension);
    return candidate;
}
} // namespace

juce::File QuickActions::soundsFolder()
{
    return sfxfolders::padSoundsFolder();
}

// Returns the path the pad should store. A file already in the folder is reused, so two pads can
// share it; if the folder or the copy cannot be made, the pad keeps pointing at the original.
juce::File copySoundIntoSoundsFolder (const juce::File& file)
{
    if (liesInSoundsFolder (file))
        return file;
    const auto folder = QuickActions::soundsFolder();
    if (! folder.createDirectory())
        return file;
    const auto copy = freeChild (folder, file.getFileNameWithoutExtension(), file.getFileExtension());
    return file.copyFileTo (copy) ? copy : file;
}

// Call this after the pad has dropped the source, since a pad that still names it keeps the file.
// Files outside the sounds folder belong to the user and stay.
void QuickActions::deleteSoundFileIfUnused (const juce::String& source)
{
    if (source.isEmpty() || source.startsWith ("lib:") || ! juce::File::isAbsolutePath (source))
        return;
    const juce::File file (source);
    if (! liesInSoundsFolder (file))
        return;
    for (const auto& pad : pads)
        if (pad.source == source)
            return;
    file.deleteFile();
}

// The pad's own name wins, then the library's name for the sound, or the bare id when the library
// does not know it. A file shows its name without extension: "clap2.wav" gives "clap2".
juce::String QuickActions::getPadDisplayName (int index) const
{
    if (! juce::isPositiveAndBelow (index, (int) pads.size()))
        return {};
    const auto& pad = pads[(size_t) index];
    if (pad.name.isNotEmpty())
        return pad.name;
    if (pad.source.startsWith ("lib:"))
    {
        const auto id = pad.source.substring (4);
        const auto* item = library->findItem (id);
        return item != nullptr ? item->name : id;
    }
    return juce::File::isAbsolutePath (pad.source) ? juce::File (pad.source).getFileNameWithoutExtension() : pad.source;
}

juce::String QuickActions::getPadLibraryId (int index) const
{
    if (! juce::isPositiveAndBelow (index, (int) pads.size()) || ! pads[(size_t) index].source.startsWith ("lib:"))
        return {};
    return pads[(size_t) index].source.substring (4);
}

// With several pads on the same sound, the lowest index is returned.
int QuickActions::findPadByLibraryId (const juce::String& id) const
{
    for (int i = 0; i < (int) pads.size(); ++i)
        if (pads[(size_t) i].source == "lib:" + id)
            return i;
    return -1;
}

int QuickActions::addPadFromFile (const juce::File& file, juce::String& error)
{
    if ((int) pads.size() >= maxPads)
    {
        error = TRANS ("All %count% pads are in use - remove one first").replace ("%count%", juce::String (maxPads));
        return -1;
    }
    // Decoding comes before the copy and the list changes, so a file that fails leaves neither a
    // stray copy nor a half-made pad.
    auto sample = SfxEngine::loadSampleFile (file, error, maxPadSeconds);
    if (sample == nullptr)
        return -1;
    Pad pad;
    pad.source = copySoundIntoSoundsFolder (file).getFullPathName();
    pads.push_back (pad);
    samples.push_back (std::move (sample));
    publishSamples();
    saveAndNotify();
    return (int) pads.size() - 1;
}

bool QuickActions::setPadSound (int index, const juce::File& file, juce::String& error)
{
    // This failure leaves error untouched; only a failed load can fill it.
    if (! juce::isPositiveAndBelow (index, (int) pads.size()))
        return false;
    auto sample = SfxEngine::loadSampleFile (file, error, maxPadSeconds);
    if (sample == nullptr)
        return false;
    auto& pad = pads[(size_t) index];
    const auto oldSource = pad.source;
    pad.source = copySoundIntoSoundsFolder (file).getFullPathName();
    pad.name.clear();
    pad.missing = false;
    pad.loading = false;
    pad.generation = ++loadCounter; // a pending library load of this pad no longer counts
    samples[(size_t) index] = std::move (sample);
    // Runs after pad.source has changed, or this pad would still count as a user of the old file.
    // When the same file was chosen again, the new source equals the old one and the file stays.
    deleteSoundFileIfUnused (oldSource);
    publishSamples();
    saveAndNotify();
    return true;
}

int QuickActions::addLibraryPad (const juce::String& id)
{
    if ((int) pads.size() >= maxPads || library->findItem (id) == nullptr)
        return -1;
    Pad pad;
    pad.source = "lib:" + id;
    pads.push_back (pad);
    // The empty entry keeps both lists the same length, as loadPadSample writes to samples[index].
    samples.push_back (nullptr);
    library->markSeen (id);
    const int index = (int) pads.size() - 1;
    loadPadSample (index);
    publishSamples();
    saveAndNotify();
    return index;
}

void QuickActions::setPadLibrarySound (int index, const juce::String& id)
{
    if (! juce::isPositiveAndBelow (index, (int) pads.size()) || library->findItem (id) == nullptr)
        return;
    auto& pad = pads[(size_t) index];
    const auto oldSource = pad.source;
    pad.source = "lib:" + id;
    pad.name.clear();
    // Needs the new source in place. It also gives the pad a new generation, so a result still on
    // its way for the old sound is dropped.
    loadPadSample (index);
    deleteSoundFileIfUnused (oldSource);
    publishSamples();
    saveAndNotify();
}

void QuickActions::removePad (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) pads.size()))
        return;
    // The stop goes out while the index still means this pad; after the erase it belongs to the
    // next one.
    sfx.postCommand ({ SfxEngine::kindStop, index, nullptr, 1.0f });
    const auto source = pads[(size_t) index].source;
    pads.erase (pads.begin() + index);
    samples.erase (samples.begin() + index);
    deleteSoundFileIfUnused (source);
    publishSamples();
    // Later pads have moved down by one: after removing pad 2, the former pad 3 has slot
    // firstPadSlot + 2 and its key must be registered there.
    registerHotkeys();
    saveAndNotify();
}

void QuickActions::restoreDefaultPads()
{
    sfx.stopAll();
    // The copy outlives the clearing, so the old sound files can be deleted once the new pads are
    // in place.
    const auto kept = pads;
    pads.clear();
    samples.clear();
    for (const auto& row : defaultPads)
    {
        Pad pad;
        pad.source = juce::String ("lib:") + row.id;
        pad.key = juce::KeyPress (row.digit, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier, 0);
        pads.push_back (pad);
        samples.push_back (nullptr);
        loadPadSample ((int) pads.size() - 1);
    }
    // The new pads have only "lib:" sources, so none of them keeps an old file in use.
    for (const auto& pad : kept)
        deleteSoundFileIfUnused (pad.source);
    publishSamples();
    registerHotkeys();
    save();
    postChange();
}

// Starts or completes the load for the pad's current source. Embedded and unavailable library
// sounds are settled before it returns, and the caller must then publish; other sounds arrive
// through deliver, which publishes itself.
void QuickActions::loadPadSample (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) pads.size()))
        return;
    auto& pad = pads[(size_t) index];
    pad.generation = ++loadCounter;
    pad.loading = false;

    // Results of the pool go to the pad that still waits for this load; later loads win.
    std::weak_ptr<bool> living = alive;
    auto deliver = [this, living, generation = pad.generation] (SfxEngine::SamplePtr result) {
        // Must come before any member is touched, because the object may be gone when the load
        // ends.
        if (living.expired())
            return;
        for (size_t i = 0; i < pads.size(); ++i)
        {
            // The search goes by generation because indices shift: a load started for pad 3 with
            // generation 12 still finds that pad at index 2 after pad 0 is removed. A removed or
            // reloaded pad matches nothing.
            if (pads[i].generation != generation)
                continue;
            pads[i].loading = false;
            pads[i].missing = result == nullptr;
            samples[i] = result;
            publishSamples();
            postChange();
            return;
        }
    };

    if (pad.source.startsWith ("lib:"))
    {
        const auto id = pad.source.substring (4);
        if (library->useEmbedded (id) || ! library->isAvailable (id))
        {
            juce::String error;
            auto sample = library->loadSample (id, error);
            pad.missing = sample == nullptr;
            samples[(size_t) index] = std::move (sample);
            return;
        }
        pad.missing = false;
        pad.loading = true;
        // Emptied so that the previous sound cannot play under the new source while the load runs.
        samples[(size_t) index] = nullptr;
        library->loadSampleAsync (id, std::move (deliver));
        return;
    }

    // Sound files can be long (16 pads of a minute take seconds): they decode on the pool too.
    pad.missing = false;
    pad.loading = true;
    samples[(size_t) index] = nullptr;
    // juce::File expects an absolute path, so other text is passed on as an empty File.
    library->loadFileAsync (juce::File::isAbsolutePath (pad.source) ? juce::File (pad.source) : juce::File(),
                            maxPadSeconds, std::move (deliver));
}

// Slots beyond the last pad receive null, which clears the sound of a removed pad. Comparing first
// leaves unchanged slots alone.
void QuickActions::publishSamples()
{
    for (int i = 0; i < maxPads; ++i)
    {
        const auto wanted = i < (int) samples.size() ? samples[(size_t) i] : nullptr;
        if (sfx.getSample (i) != wanted)
            sfx.setSample (i, wanted);
    }
}

void QuickActions::triggerPad (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) pads.size()))
        return;
    // A negative progress means the slot is silent. A press during playback stops the pad and is
    // not counted as a play.
    if (sfx.getSlotProgress (index) >= 0.0f)
    {
        sfx.postCommand ({ SfxEngine::kindStop, index, nullptr, 1.0f });
        return;
    }
    sfx.play (index, pads[(size_t) index].gain);
    ++padPlayCount;
}

// A press on a sound that is playing stops it, and one on a sound still loading cancels it.
// Otherwise a sample left in a preview slot is replayed, and only then is a new load made.
void QuickActions::playLibrarySound (const juce::String& id)
{
    for (int i = 0; i < numPreviewSlots; ++i)
    {
        const int slot = firstPreviewSlot + i;
        if (previewIds[(size_t) i] == id && sfx.getSlotProgress (slot) >= 0.0f)
        {
            sfx.postCommand ({ SfxEngine::kindStop, slot, nullptr, 1.0f });
            return;
        }
    }
    if (pendingPreviews.contains (id))
    {
        // Only the wish to play is withdrawn; the load runs on and its callback finds the id gone.
        // If the id is requested again meanwhile, the first result to arrive plays and the second
        // is dropped.
        pendingPreviews.removeString (id);
        postChange();
        return;
    }
    for (int i = 0; i < numPreviewSlots; ++i)
    {
        const int slot = firstPreviewSlot + i;
        if (previewIds[(size_t) i] == id && sfx.getSample (slot) != nullptr)
        {
            sfx.play (slot, 1.0f);
            return;
        }
    }
    if (! library->isAvailable (id))
        return;
    library->markSeen (id);
    if (library->useEmbedded (id))
    {
        juce::String error;
        placePreview (id, library->loadSample (id, error));
        return;
    }
    pendingPreviews.add (id);
    postChange();
    std::weak_ptr<bool> living = alive;
    library->loadSampleAsync (id, [this, living, id] (SfxEngine::SamplePtr sample) {
        if (living.expired() || ! pendingPreviews.contains (id))
            return;
        pendingPreviews.removeString (id);
        placePreview (id, std::move (sample));
        postChange();
    });
}

// Takes the first silent slot. When all are playing, it replaces the one after the slot used last,
// going back to 0 after the end.
void QuickActions::placePreview (const juce::String& id, SfxEngine::SamplePtr sample)
{
    if (sample == nullptr)
        return;
    int taken = -1;
    for (int i = 0; i < numPreviewSlots && taken < 0; ++i)
        if (sfx.getSlotProgress (firstPreviewSlot + i) < 0.0f)
            taken = i;
    if (taken < 0)
        taken = nextPreviewSlot;
    nextPreviewSlot = (taken + 1) % numPreviewSlots;
    // Recorded together with the sample, since playLibrarySound relies on the id to find what the
    // slot holds.
    previewIds[(size_t) taken] = id;
    sfx.setSample (firstPreviewSlot + taken, std::move (sample));
    sfx.play (firstPreviewSlot + taken, 1.0f);
}
