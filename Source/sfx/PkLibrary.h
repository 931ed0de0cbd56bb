#pragma once

#include "dsp/SfxEngine.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

// The PK sound library: the sounds built into the program and the ones downloaded into its
// "items" folder. Sends a change message when its content or its list of new sounds changes.
// Use it on the message thread; the decoding job of loadSampleAsync runs on its pool.
class PkLibrary : public juce::ChangeBroadcaster
{
public:
    struct Item
    {
        juce::String id, name, group, sha256, pack;
        double seconds = 0.0;
    };

    PkLibrary();
    ~PkLibrary() override;

    const std::vector<Item>& getItems() const { return items; }
    const Item* findItem (const juce::String& id) const;

    // Built in, or downloaded into the items folder.
    bool isAvailable (const juce::String& id) const;
    // Served from the data built into the program.
    bool isInstalled (const juce::String& id) const;

    // Decodes the sound (at most 600 s); null with a text for the user when it cannot.
    SfxEngine::SamplePtr loadSample (const juce::String& id, juce::String& error) const;
    // Decodes on the pool and calls back on the message thread while the library lives
    // (a null sample on failure).
    void loadSampleAsync (const juce::String& id, std::function<void (SfxEngine::SamplePtr)> callback);
    // The same for a sound file of the user's, decoded to at most maxSeconds.
    void loadFileAsync (const juce::File& file, double maxSeconds, std::function<void (SfxEngine::SamplePtr)> callback);

    // Sounds marked new; markSeen takes one off the list.
    juce::StringArray newSounds;
    void markSeen (const juce::String& id);

    // "PkLibrary" in the program's data folder, and the file of a downloaded sound (none for
    // an id that is not a plain file name).
    static juce::File libraryFolder();
    static juce::File soundFile (const juce::String& id);

private:
    const char* builtInData (const juce::String& id, int& size) const;
    void decodeOnPool (std::function<SfxEngine::SamplePtr()> decode, std::function<void (SfxEngine::SamplePtr)> callback);

    std::vector<Item> items;
    juce::ThreadPool pool { 1 };
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (PkLibrary)
};

// The one library of the process while anybody holds it.
std::shared_ptr<PkLibrary> sharedPkLibrary();
