// A take's sound file on any bytes, as the take readers open it: refused, or read from the start,
// then again after a jump near its end, to its middle and back to the start (the jumps of the
// take player and the editor), with a length no larger than the bytes can hold.
#include "dsp/CheckedAudioReader.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto checked = mirel::audio::openCheckedAudioReader (std::make_unique<juce::MemoryInputStream> (data, size, false));
    if (checked.reader == nullptr)
        return 0;
    auto& reader = *checked.reader;
    const auto frames = checked.frames;
    // No compressed frame decodes to more than 65535 frames per byte's worth of header.
    if (frames < 1 || frames > (juce::int64) size * 65536)
        std::abort();
    constexpr int chunk = 2048;
    juce::AudioBuffer<float> buffer ((int) reader.numChannels, chunk);
    const juce::int64 starts[] = { 0, chunk, juce::jmax ((juce::int64) 0, frames - 1000), frames / 2, 0 };
    for (const auto start : starts)
        reader.read (&buffer, 0, chunk, start, true, true);
    return 0;
}
