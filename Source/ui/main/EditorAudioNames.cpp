/*
 * Turns raw device names and the sound server's answer into the names, ticks and flags that the
 * main window shows. The server is queried separately, with a timeout, and its answer reaches
 * computeDeviceStatus as plain data, so building the picture involves no waiting on the server.
 * That function updates the caller's DeviceStatus in place, which makes the previous picture an
 * input as well: the same object has to be passed each time. The small name rules are shared by
 * this computation and the menus, which keeps both in agreement.
 */
#include "ui/main/EditorAudioNames.h"

#include "audio/DeviceRouting.h"
#include "audio/SystemAudioLoopbackCapture.h"
#include "platform/SoundServerDeviceList.h"
#include "platform/SoundServerDeviceType.h"
#include "platform/SystemAudio.h"
#include "I18n.h"

namespace mainwindow
{
juce::String shownMusicCaptureName (const juce::String& name)
{
    return name == SystemAudioLoopbackCapture::placeholderName ? TRANS ("System Audio (Loopback)") : name;
}

bool isSingleDriverType (const juce::String& typeName)
{
    return typeName.containsIgnoreCase ("ASIO") || typeName.containsIgnoreCase ("JACK");
}

juce::String defaultDeviceTypeName()
{
    return mirel::platform::SoundServerDeviceType::typeId;
}

bool isSoundServerPcm (const juce::String& deviceName)
{
    // The ids must match the whole name, so "Pulse" counts but "Impulse Mic" does not; the longer
    // descriptions match by prefix or by part.
    const auto name = deviceName.trim();
    for (auto* id : { "default", "pulse", "pipewire" })
        if (name.equalsIgnoreCase (id))
            return true;
    return name.startsWithIgnoreCase ("Default ALSA") || name.containsIgnoreCase ("PulseAudio")
           || name.containsIgnoreCase ("PipeWire");
}

juce::String firstVirtualCableName (const juce::StringArray& names)
{
    static const char* const words[] = { "CABLE", "VB-Audio", "VoiceMeeter", "Virtual", "Loopback", "ASIOVADPRO" };
    // Names form the outer loop, so list order beats word order: { "Virtual Out", "CABLE Input" }
    // gives "Virtual Out".
    for (const auto& name : names)
        for (auto* word : words)
            if (name.containsIgnoreCase (word))
                return name;
    return {};
}

SoundServerNames readSoundServerNames (int timeoutMs, const juce::String& mixOutName)
{
    SoundServerNames result;
    const auto list = mirel::platform::readSoundServerDevices (timeoutMs);
    // `answered` stays false and all names stay empty.
    if (! list.serverRunning)
        return result;
    result.answered = true;
    if (auto* source = list.defaultEndpoint (true))
        result.source = source->description;

    // The program's own stream shows which sink it plays into; the default sink until it plays.
    const auto carrying = mirel::platform::devicesCarryingProcess (0, timeoutMs);
    // The first sink that carries the program and is not Mix Out's wins. Streams are matched by
    // the sink's name, Mix Out by its trimmed description. If nothing is left, the default sink
    // below is used.
    for (const auto& sink : list.sinks)
        if (carrying.contains (sink.name) && (mixOutName.isEmpty() || sink.description.trim() != mixOutName.trim()))
        {
            result.sink = sink.description;
            result.sinkId = sink.name;
            break;
        }
    if (result.sink.isEmpty())
        if (auto* sink = list.defaultEndpoint (false))
        {
            result.sink = sink->description;
            result.sinkId = sink->name;
        }
    for (const auto& sink : list.sinks)
        if (sink.description.trim().isNotEmpty())
            result.sinks.add (sink.description.trim());
    return result;
}

void computeDeviceStatus (const DeviceStatusInput& in, DeviceStatus& status,
                          const std::function<juce::String (const juce::String&)>& sideName)
{
    // Has to be copied before the next lines overwrite the names, or the pending case at the end
    // would have nothing to restore.
    const auto shown = status; // what stays while the server has not answered yet
    status.inputDisplayName = TRANS ("Default Microphone");
    status.outputDisplayName = TRANS ("Default Speakers / Headphones");

    if (in.typeName.isNotEmpty())
        status.typeName = in.typeName;
    else if (in.firstTypeName.isNotEmpty())
        status.typeName = in.firstTypeName;

    if (in.hasDevice)
    {
        status.deviceOpen = in.deviceIsOpen;
        status.sampleRate = in.sampleRate;
        status.bufferSize = in.bufferSize;
    }
    else
    {
        // Sample rate and buffer size keep their last values, so the buffer menu can still show
        // times.
        status.deviceOpen = false;
    }

    // A sound-server PCM is shown by the devices the server puts behind it.
    auto input = in.setupInput, output = in.setupOutput;
    // An empty server name leaves the PCM's own name in place.
    if (in.inputIsServer && in.server.source.isNotEmpty())
        input = in.server.source;
    if (in.outputIsServer && in.server.sink.isNotEmpty())
        output = in.server.sink;

    if (! isSingleDriverType (status.typeName))
    {
        if (input.isNotEmpty())
            status.inputDisplayName = input;
        if (output.isNotEmpty())
            status.outputDisplayName = output;
    }
    else
    {
        // One name stands for both sides, the output's first. "X" is shown as "X" and "X (Out
        // 1-2)", the suffix that isSoundCardRowTicked also expects.
        auto name = in.setupOutput.isNotEmpty() ? in.setupOutput : in.setupInput;
        if (name.isEmpty())
            name = in.deviceName;
        status.inputDisplayName = name.isNotEmpty() ? name : status.typeName + " Input";
        status.outputDisplayName = name.isNotEmpty() ? name + " (Out 1-2)" : status.typeName + " Output";
    }

    if (in.hasTypeObject)
    {
        const auto cable = firstVirtualCableName (in.livestreamCandidates);
        if (cable.isNotEmpty())
        {
            status.livestreamDeviceName = cable;
            status.livestreamCaptureName = sideName (cable);
        }
        else
        {
            status.livestreamDeviceName = status.outputDisplayName;
            status.livestreamCaptureName = status.outputDisplayName;
        }
    }
    // Placed after the cable search because a chosen Mix Out device outranks a cable that was
    // merely found.
    if (in.mixOutName.isNotEmpty())
    {
        status.livestreamDeviceName = in.mixOutName;
        status.livestreamCaptureName = sideName (in.mixOutName);
    }

    // Taken from the real name and not from the display text, so the rules never classify the
    // translated default wording.
    status.currentOutputDeviceName = output;
    if (status.currentOutputDeviceName.isEmpty() && in.hasDevice)
        status.currentOutputDeviceName = in.deviceName;
    status.currentInputDeviceName = input;

    // Until the server answers, the earlier names come back, which avoids showing raw PCM names in
    // between. The livestream names return only without a Mix Out device, whose name needs no
    // server.
    if (in.serverPending)
    {
        if (in.inputIsServer && shown.inputDisplayName.isNotEmpty())
        {
            status.inputDisplayName = shown.inputDisplayName;
            status.currentInputDeviceName = shown.currentInputDeviceName;
        }
        if (in.outputIsServer && shown.outputDisplayName.isNotEmpty())
        {
            status.outputDisplayName = shown.outputDisplayName;
            status.currentOutputDeviceName = shown.currentOutputDeviceName;
        }
        if (in.hasTypeObject && in.mixOutName.isEmpty())
        {
            status.livestreamDeviceName = shown.livestreamDeviceName;
            status.livestreamCaptureName = shown.livestreamCaptureName;
        }
    }

    // Must stay last, as the pending case may just have replaced the output name.
    const auto kind = routing::classifyDevice (status.currentOutputDeviceName);
    status.outputIsVirtual = kind == routing::DeviceClass::virtualCable || kind == routing::DeviceClass::appDevice;
}

juce::String bufferRowText (int samples, double sampleRate)
{
    // For example, 480 samples at 48000 Hz give 480 * 1000 / 48000 = "10.0". The check avoids a
    // division by zero.
    const auto ms = sampleRate > 0.0 ? juce::String (samples * 1000.0 / sampleRate, 1) : juce::String ("2.6");
    return TRANS ("%n% samples (~%ms% ms)").replace ("%n%", juce::String (samples)).replace ("%ms%", ms);
}

bool isSoundCardRowTicked (const juce::String& entry, const juce::String& setupOutput,
                           const juce::String& outputDisplayName, bool singleDriver)
{
    // A stored name decides alone, so the displayed name cannot tick a second row.
    if (setupOutput.isNotEmpty())
        return entry == setupOutput;
    return outputDisplayName == entry || (singleDriver && outputDisplayName == entry + " (Out 1-2)");
}
} // namespace mainwindow
