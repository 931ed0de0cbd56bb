#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The main window's picture of the audio devices and the name rules it is made by. The rules are
// plain functions of their inputs; only readSoundServerNames asks the sound server.
namespace mainwindow
{
// One driver serves input and output (ASIO, JACK): each choice sets both names of the setup, and
// nothing is moved between devices behind the driver's back.
bool isSingleDriverType (const juce::String& typeName);

// The type shown when the device manager names none: the program's first type, the sound server.
juce::String defaultDeviceTypeName();

// The device is the sound server itself rather than hardware: ALSA's "default", "pulse" and
// "pipewire" PCMs, by id or by the descriptions ALSA gives them. (The sound-server type's own
// "Default" entry is told by the type, see isSoundServerDefault.)
bool isSoundServerPcm (const juce::String& deviceName);

// A music capture name as shown: the placeholder translated, a device's name as it is.
juce::String shownMusicCaptureName (const juce::String& name);

// The first name, in list order, with a virtual-cable word; empty when none has one.
juce::String firstVirtualCableName (const juce::StringArray& names);

// What the sound server says about the devices behind a sound-server PCM.
struct SoundServerNames
{
    bool answered = false;
    juce::String source;     // the default source's description
    juce::String sink;       // the sink carrying the program's playback, else the default sink
    juce::String sinkId;
    juce::StringArray sinks; // every sink's description (what Mix Out can play into)
};
// Mix Out's own stream plays into mixOutName, so that sink is not taken for the program's output.
SoundServerNames readSoundServerNames (int timeoutMs, const juce::String& mixOutName = {});

// What refreshDeviceStatus reads.
struct DeviceStatusInput
{
    juce::String typeName;          // the manager's current type; empty when none
    juce::String firstTypeName;     // the manager's first type, used when there is no current one
    bool hasDevice = false, deviceIsOpen = false;
    double sampleRate = 0.0;
    int bufferSize = 0;
    juce::String deviceName;        // the current device's own name
    juce::String setupInput, setupOutput;
    bool hasTypeObject = false;
    juce::StringArray livestreamCandidates; // the sinks, or the type's outputs without a sound server
    juce::String mixOutName;
    bool inputIsServer = false, outputIsServer = false; // the setup's names are sound-server PCMs
    SoundServerNames server;        // the server's last answer
    bool serverPending = false;     // no answer yet: the names the server gives stay as shown
};

// The device picture. The defaults are the values at construction.
struct DeviceStatus
{
    juce::String typeName { defaultDeviceTypeName() };
    juce::String inputDisplayName, outputDisplayName;
    juce::String livestreamDeviceName { "VB-CABLE / Loopback" };
    juce::String livestreamCaptureName { "Analogue 1 + 2 (Focusrite Usb Audio)" };
    bool deviceOpen = true;
    double sampleRate = 48000.0;
    int bufferSize = 128;
    juce::String currentOutputDeviceName; // what the name rules and the speaker guard see
    juce::String currentInputDeviceName;  // the same for the microphone
    bool outputIsVirtual = false;
};

// Recomputes the picture from the input; values that the input does not give keep theirs.
// `sideName` turns a livestream device name into the name streaming programs record it under.
void computeDeviceStatus (const DeviceStatusInput& in, DeviceStatus& status,
                          const std::function<juce::String (const juce::String&)>& sideName);

// The row text of a buffer size at the sample rate: "64 samples (~1.3 ms)"; ~2.6 ms without a rate.
juce::String bufferRowText (int samples, double sampleRate);

// A menu row of the sound card list is ticked: the output the setup names (the entry the settings
// store, e.g. the sound server's "Default") is exactly the entry. Without a name there, the shown
// output name is exactly the entry, or with one driver for both sides the entry followed by
// " (Out 1-2)".
bool isSoundCardRowTicked (const juce::String& entry, const juce::String& setupOutput,
                           const juce::String& outputDisplayName, bool singleDriver);

// One read of the sound server, handed from the reader thread to the message thread.
struct DeviceNamesAnswer
{
    int request = 0;                 // the last request the read covers
    SoundServerNames server;
    juce::StringPairArray sideNames; // recording-side names of the cable and of Mix Out's device
};
class DeviceNameReader;
} // namespace mainwindow
