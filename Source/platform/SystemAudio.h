#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// The sound server of the desktop (PulseAudio, or PipeWire through pipewire-pulse), seen through
// libpulse. Every call connects on its own, is bounded by a timeout and may be made from any
// thread; a missing or dead server gives empty results and an error text, never a hang.
namespace mirel::platform
{
constexpr int systemAudioTimeoutMs = 3000;

// The name start of the sinks the program makes for its own use (addNullSink): they carry one
// part's sound to another and are no device to choose.
constexpr const char* ownSinkPrefix = "mirel_own_";

// One playback device (a sink) of the sound server.
struct PlaybackDevice
{
    juce::String id;            // the sink's name: stable across restarts, used to pick the device
    juce::String name;          // the friendly name shown to users (the sink's description)
    juce::String formFactor;    // "device.form_factor": "speaker", "headphone", "headset", ... or empty
    juce::String monitorSource; // the source that carries what the sink plays
    uint32_t index = 0;         // the server's index of the sink, in creation order
    double sampleRate = 0;
    int channels = 0;
    uint32_t ownerModule = 0xffffffffu; // the module that made it (removeModule), or none

    bool isSpeaker() const      { return formFactor == "speaker"; }
};

// One stream of an application playing into a sink (a sink input).
struct ApplicationStream
{
    uint32_t index = 0;
    juce::String applicationName; // "application.name", may be empty
    int processId = 0;            // "application.process.id"; 0 when the stream does not tell
    juce::String deviceId;        // the sink it plays into
    float volume = 1.0f;          // average of the channel volumes, 1 = unchanged
    bool muted = false;
};

// Whether the sound server answers. `error` gets the reason when it does not.
bool isSystemAudioAvailable (int timeoutMs = systemAudioTimeoutMs, juce::String* error = nullptr);

// The playback devices in the server's creation order. Empty when the server is unreachable.
std::vector<PlaybackDevice> listPlaybackDevices (int timeoutMs = systemAudioTimeoutMs, juce::String* error = nullptr);

// The first device whose trimmed friendly name equals the trimmed name exactly (case-sensitive).
bool findPlaybackDeviceByName (const juce::String& name, PlaybackDevice& result,
                               int timeoutMs = systemAudioTimeoutMs, juce::String* error = nullptr);

// The id of the default playback device; empty when unknown.
juce::String getDefaultPlaybackDeviceId (int timeoutMs = systemAudioTimeoutMs, juce::String* error = nullptr);

// The server's name and version as libpulse reports them ("pulseaudio 16.1", or the PipeWire
// server's own words); empty when no server answers.
juce::String getSoundServerName (int timeoutMs = systemAudioTimeoutMs, juce::String* error = nullptr);

// The friendly name the server gives a source (a sink's monitor reads "Monitor of ..."); empty
// when the source is unknown or no server answers.
juce::String getSourceDescription (const juce::String& sourceName, int timeoutMs = systemAudioTimeoutMs,
                                   juce::String* error = nullptr);

// Makes the device the default playback device. False for an empty or unknown id.
bool setDefaultPlaybackDevice (const juce::String& deviceId, int timeoutMs = systemAudioTimeoutMs,
                               juce::String* error = nullptr);

// The streams that applications play; with a device id only those playing into that device.
std::vector<ApplicationStream> listApplicationStreams (const juce::String& deviceId = {},
                                                       int timeoutMs = systemAudioTimeoutMs,
                                                       juce::String* error = nullptr);

// Sets one application stream's volume (0..4, 1 = unchanged) and mute state.
bool setApplicationStreamVolume (uint32_t streamIndex, float volume, bool muted,
                                 int timeoutMs = systemAudioTimeoutMs, juce::String* error = nullptr);

// Moves one application stream to another playback device; the server keeps it there afterwards.
bool moveApplicationStream (uint32_t streamIndex, const juce::String& deviceId, int timeoutMs = systemAudioTimeoutMs,
                            juce::String* error = nullptr);

// Adds a stereo null sink of this name and description at 48 kHz, a device of the program's own
// whose monitor carries what is played into it (module-null-sink, also on PipeWire's PulseAudio
// front). The server keeps it until removeModule; the module's index, or -1 with a reason.
int addNullSink (const juce::String& name, const juce::String& description, int timeoutMs = systemAudioTimeoutMs,
                 juce::String* error = nullptr);

// Unloads a module that addNullSink added.
bool removeModule (uint32_t moduleIndex, int timeoutMs = systemAudioTimeoutMs, juce::String* error = nullptr);

// The ids of the devices that streams of the given process play into (this process by default),
// in device order without repeats. This is how "is this our own output?" is decided here: the
// names the audio framework gives its devices never equal the server's names.
juce::StringArray devicesCarryingProcess (int processId = 0, int timeoutMs = systemAudioTimeoutMs,
                                          juce::String* error = nullptr);

// Whether some stream of this process plays into the device.
bool isOwnOutputDevice (const juce::String& deviceId, int timeoutMs = systemAudioTimeoutMs);

// The executable names of the running processes (from /proc: the command name and the base name
// of the first argument, which may be a Windows path under Wine).
juce::StringArray runningProcessNames();

// True when a running process's executable name starts with one of the prefixes, ignoring case.
bool isProcessRunningWithPrefix (const juce::StringArray& prefixes);
} // namespace mirel::platform
