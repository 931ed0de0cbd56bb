/*
 * Turns raw values into the small texts, numbers and JSON objects of a support report; the
 * functions share no state and can be called in any order.
 */
#include "ui/main/SupportReportContent.h"

#include "presets/VoiceProfiles.h"
#include "services/JsonFields.h"

#include <cmath>

namespace supportcontent
{
juce::String wrapperTypeName (int wrapperType)
{
    static const char* const names[] = { "Undefined", "VST", "VST3", "AudioUnit", "AudioUnitv3",
                                          "AAX", "Standalone", "Unity", "LV2" };
    if (wrapperType >= 0 && wrapperType < (int) std::size (names))
        return names[wrapperType];
    // Negative numbers come here as well as those past the table, so the index stays in bounds.
    return juce::String (wrapperType);
}

double ramGigabytes (int memoryMegabytes)
{
    // Dividing MiB by 102.4 gives tenths of a gigabyte: 16383 becomes 16384 / 102.4 = 160, hence
    // 16.0.
    return std::round (((double) memoryMegabytes + 1.0) / 102.4) / 10.0;
}

juce::String buildArchitecture()
{
#if defined(__x86_64__) || defined(_M_X64)
    return "x64";
#elif defined(__aarch64__)
    return "arm64";
#elif defined(__i386__)
    return "x86";
#else
    return "unknown";
#endif
}

juce::String singerRangeText (int lowNote, int highNote)
{
    if (lowNote < 0)
        return {};
    return midiNoteName ((float) lowNote) + " - " + midiNoteName ((float) highNote);
}

juce::var lastTakeObject (const juce::File& recordingJson)
{
    auto* take = new juce::DynamicObject();
    // The var holds the reference that keeps the object alive; `take` is only a shortcut for
    // filling it.
    juce::var result (take);
    take->setProperty ("folder", recordingJson.getParentDirectory().getFileName());
    juce::var recording;
    // A take record is a few kilobytes; anything huge is not one.
    if (parseJsonFile (recordingJson, recording, 1024 * 1024).failed())
        recording = juce::var();
    take->setProperty ("recording", recording);
    return result;
}

juce::String homePathForScrubbing (const juce::String& home)
{
    auto path = home;
    // Strips repeated separators too, so a path of only separators ends up empty.
    while (path.endsWithChar ('/') || path.endsWithChar ('\\'))
        path = path.dropLastCharacters (1);
    return path;
}
} // namespace supportcontent
