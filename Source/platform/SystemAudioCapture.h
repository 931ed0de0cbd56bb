#pragma once

#include "platform/SystemAudio.h"
#include <memory>

namespace mirel::platform
{
// Records what a playback device plays, as 32-bit float stereo packets that the caller polls.
// One thread uses an object at a time; nothing here waits unless a call says so.
class SystemAudioCapture
{
public:
    enum class Mode
    {
        wholeDevice,       // everything the device plays (its monitor)
        leaveOutOwnProcess // every other application's stream on the device, mixed; this process is left out
    };

    SystemAudioCapture();
    ~SystemAudioCapture();

    // Whether this backend can leave out the program's own streams (Mode::leaveOutOwnProcess).
    static bool canLeaveOutOwnProcess();

    // Starts recording the playback device with this id. False with a reason on failure.
    bool open (const juce::String& deviceId, Mode mode, juce::String& error, int timeoutMs = systemAudioTimeoutMs);
    void close();

    bool isOpen() const;
    Mode getMode() const;
    juce::String getDeviceId() const;
    double getSampleRate() const;            // 0 while closed
    static constexpr int numChannels = 2;

    // Handles pending sound-server work without waiting and returns the frames of the next packet:
    // 0 when none is waiting, -1 once the capture has failed (device removed, server gone).
    int getNextPacketSize();

    // Waits until the sound server sends something (data, a state change) or timeoutMs has
    // passed, and handles it. False once the capture is closed or its connection failed.
    bool waitForServer (int timeoutMs);

    // Copies the next packet, at most maxFrames of it, into left and right and discards the whole
    // packet. Holes in the stream come back as silence. Returns the frames copied, 0 when no packet
    // is waiting, -1 once the capture has failed.
    int readPacket (float* left, float* right, int maxFrames);

    // The application streams mixed at the moment (Mode::leaveOutOwnProcess only).
    int getNumMixedStreams() const;

    // Longest packet of Mode::leaveOutOwnProcess, in frames.
    static constexpr int mixPacketFrames = 1024;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (SystemAudioCapture)
};
} // namespace mirel::platform
