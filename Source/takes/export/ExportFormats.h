#pragma once

#include <juce_core/juce_core.h>

// The take export's formats, by index: 0 MP3 320 kbit/s, 1 MP3 192 kbit/s, 2 M4A (AAC 192 kbit/s),
// 3 WAV 24-bit, 4 WAV 16-bit (dithered).
constexpr int exportFormatCount = 5;

// The format's label (translated); empty for an index outside 0..4.
juce::String exportFormatNames (int format);
// The file size the format gives for that long a mix, whole bytes; 4096 for an unknown index.
juce::int64 estimateExportBytes (int format, double seconds, double sampleRate);

// Texts written into the file's tags, each only when it is not empty.
struct ExportTags
{
    juce::String title, artist, comment;
};
