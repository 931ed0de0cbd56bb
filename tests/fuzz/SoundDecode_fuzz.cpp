// The sound-pad decoder on any bytes: refused with its error text, or finite samples.
#include "dsp/SfxEngine.h"
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String error;
    auto sample = SfxEngine::decodeSample (std::make_unique<juce::MemoryInputStream> (data, size, false), error, 20.0);
    if (sample == nullptr)
    {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    for (int ch = 0; ch < sample->buffer.getNumChannels(); ++ch)
        for (int i = 0; i < sample->buffer.getNumSamples(); ++i)
            if (! std::isfinite (sample->buffer.getSample (ch, i)))
                std::abort();
    return 0;
}
