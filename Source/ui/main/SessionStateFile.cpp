#include "ui/main/SessionStateFile.h"

#include "PluginProcessor.h"

namespace mainwindow
{
StateLoad loadStateFile (LarimonAudioProcessor& processor, const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxStateFileBytes)
        return StateLoad::unreadable;

    // Read through a stream with the limit, so that a file that grows (or a device that reports no
    // size) cannot make the read unbounded.
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return StateLoad::unreadable;
    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock (data, maxStateFileBytes + 1) > (size_t) maxStateFileBytes || data.isEmpty())
        return StateLoad::unreadable;

    // The restore marks an accepted blob in stateRestored, which the key detection takes later;
    // a mark still pending from before is put back when this blob is refused.
    auto& restored = processor.stateFollow.stateRestored;
    const bool pending = restored.exchange (false);
    processor.setStateInformation (data.getData(), (int) data.getSize());
    if (restored.load())
        return StateLoad::loaded;
    if (pending)
        restored.store (true);
    return StateLoad::refused;
}

bool saveStateFile (LarimonAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    return file.replaceWithData (data.getData(), data.getSize());
}
} // namespace mainwindow
