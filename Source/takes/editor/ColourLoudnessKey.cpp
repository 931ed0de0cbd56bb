/*
 * Joins the load number, the edit's JSON and the stamp of each line file into one text that tells
 * coloured-loudness measurements apart; the first form only makes the JSON text for the second.
 */
#include "takes/editor/ColourLoudnessKey.h"

#include "platform/FileStamp.h"

juce::String colourLoudnessKey (juce::uint64 load, const TakeEdit& edit, const TakeFiles& files)
{
    return colourLoudnessKey (load, juce::JSON::toString (edit.toVar(), true), files);
}

juce::String colourLoudnessKey (juce::uint64 load, const juce::String& editText, const TakeFiles& files)
{
    auto key = juce::String::toHexString ((juce::int64) load).toLowerCase() + "|" + editText;
    for (int i = 0; i < files.kind(); ++i)
    {
        const auto file = files.lineFile (i);
        const auto stamp = mirel::platform::fileStamp (file);
        key << "|" << file.getFullPathName() << ":";
        // A missing file gives 0, so its appearing or vanishing changes the key.
        if (stamp.exists)
            key << juce::String (stamp.modifiedNs) << "." << juce::String (stamp.size) << "." << juce::String (stamp.inode)
                << "." << juce::String (stamp.device);
        else
            key << "0";
    }
    return key;
}
