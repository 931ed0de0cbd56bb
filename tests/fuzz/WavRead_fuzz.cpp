// The whole-file reader of mirel-dsp on any file.
#include "dsp/CheckedAudioReader.h"
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The process ID in the name keeps parallel fuzz processes from overwriting each other's file.
    static const juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("mirel-fuzz-wav-" + juce::String ((int) ::getpid()) + ".wav");
    file.replaceWithData (data, size);
    juce::AudioBuffer<float> buffer;
    double rate = 0;
    juce::String error;
    // Refusing a file is a normal result, but it must come with a message for the user.
    if (! mirel::audio::readWholeAudioFile (file, buffer, rate, error) && error.isEmpty())
        std::abort();
    file.deleteFile();
    return 0;
}
