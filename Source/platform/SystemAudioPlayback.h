#pragma once

#include "platform/SystemAudio.h"
#include <memory>

namespace mirel::platform
{
// Plays 32-bit float audio into one playback device, chosen by its exact friendly name, in the
// device's own rate and channel count. One thread uses an object at a time.
class SystemAudioPlayback
{
public:
    enum class Failure
    {
        none,
        noServer,       // the sound server is missing or does not answer
        deviceNotFound, // no device has exactly this name
        streamRefused,  // the server would not make or start the stream
    };

    SystemAudioPlayback();
    ~SystemAudioPlayback();

    // Opens a stream to the first device whose trimmed friendly name equals the trimmed name
    // (case-sensitive). bufferMs is the amount the server keeps queued.
    bool open (const juce::String& deviceName, double bufferMs, juce::String& error, Failure* failure = nullptr,
               int timeoutMs = systemAudioTimeoutMs);
    void close();

    bool isOpen() const;
    bool hasFailed() const;            // the device or the server went away after opening
    juce::String getDeviceName() const;
    juce::String getDeviceId() const;
    double getSampleRate() const;      // 0 while closed
    int getNumChannels() const;        // 0 while closed
    int getBufferFrames() const;       // what the server keeps queued at most
    double getLatencyMs() const;       // -1 while closed

    // Asks the server how long a frame written now takes to play (what is queued plus the device's
    // own delay) and keeps that as getLatencyMs(). Meaningful once audio flows: right after opening,
    // a device may still report the long delay it had while nothing played. -1 when it cannot tell.
    double measureLatencyMs (int timeoutMs = 500);

    // Waits at most timeoutMs until frames may be written. True when there is room.
    bool waitForSpace (int timeoutMs);

    // Frames that may be written now; -1 once the stream has failed.
    int getWritableFrames();

    // Writes interleaved frames (getNumChannels() samples each). False once the stream has failed.
    bool write (const float* interleaved, int frames);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (SystemAudioPlayback)
};
} // namespace mirel::platform
