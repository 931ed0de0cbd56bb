#pragma once

namespace juce
{
class AudioIODevice;
}
class LarimonAudioProcessor;

namespace routing
{
// The delays the routing panel shows, added up from their measured parts, in ms. Any thread.
struct PathDelays
{
    double outputMs = 0.0;  // the output device's block and its own delay
    double voiceMs = 0.0;   // microphone to headphones
    double captureMs = 0.0; // the music input's packet (the page's sink, the system capture or the page tap)
    double bufferMs = 0.0;  // the music reader's target, the delay it steers to
    double keyMs = 0.0;     // the transposer's, while a key change is on
    double musicMs = 0.0;   // the music's source to the headphones: capture, buffer, key change and output
};

// device: the device the processor plays on, or nullptr.
PathDelays measurePathDelays (const LarimonAudioProcessor& processor, juce::AudioIODevice* device);
} // namespace routing
