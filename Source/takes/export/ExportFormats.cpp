/*
 * Gives each export format index its translated label and a size estimate based on its bit rate or
 * sample size.
 */
#include "takes/export/ExportFormats.h"

#include <cmath>

juce::String exportFormatNames (int format)
{
    switch (format)
    {
        case 0: return TRANS ("MP3 320 kbps - best quality");
        case 1: return TRANS ("MP3 192 kbps - smaller file");
        case 2: return TRANS ("M4A (AAC %kbps% kbps) - iPhone, Zalo, CapCut").replace ("%kbps%", "192");
        case 3: return TRANS ("WAV 24-bit - lossless, for editing");
        case 4: return TRANS ("WAV 16-bit - lossless, CD quality");
        default: return {};
    }
}

juce::int64 estimateExportBytes (int format, double seconds, double sampleRate)
{
    double bytes = 4096.0;
    switch (format)
    {
        // 125 turns kbit/s into bytes per second: 320 gives 40000, so 60 seconds come to 2404096
        // bytes.
        case 0: bytes = 4096.0 + 320.0 * 125.0 * seconds; break;
        case 1:
        case 2: bytes = 4096.0 + 192.0 * 125.0 * seconds; break;
        // A stereo frame takes two samples of 3 bytes here and of 2 bytes in the 16-bit case.
        case 3: bytes = 44.0 + 6.0 * sampleRate * seconds; break;
        case 4: bytes = 44.0 + 4.0 * sampleRate * seconds; break;
        default: break;
    }
    return (juce::int64) std::trunc (bytes);
}
