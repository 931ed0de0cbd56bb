// Where the music comes from and where the program's sound goes besides the audio device.
#include "PluginProcessor.h"
#include "AppSettings.h"
#include "audio/DeviceRouting.h"
#include "I18n.h"

void LarimonAudioProcessor::storeKeptSetting (const juce::String& key, const juce::var& value)
{
    // Only the program keeps routing choices; a plug-in leaves the settings file alone.
    if (madeByStandalone())
        setSettingsValue (key, value);
}

void LarimonAudioProcessor::setAudioDeviceNames (const juce::String& input, const juce::String& output,
                                                 const juce::String& typeName)
{
    {
        // The lock covers just the comparison and the three names; classifying the device and
        // reopening the capture happen after it is released. Identical names return early, so a
        // repeated report does not restart the capture.
        const juce::ScopedLock sl (routing.routingLock);
        if (input == routing.inputDeviceName && output == routing.outputDeviceName && typeName == routing.deviceTypeName)
            return;
        routing.inputDeviceName = input;
        routing.outputDeviceName = output;
        routing.deviceTypeName = typeName;
    }
    const auto kind = routing::classifyDevice (output);
    controls.outputIsStream.store (kind == routing::DeviceClass::virtualCable || kind == routing::DeviceClass::appDevice);
    if (musicCapture != nullptr)
        musicCapture->requestReopen();
}

juce::String LarimonAudioProcessor::getInputDeviceName() const
{
    // The returned string is copied before the lock is released, so callers never hold a reference
    // into the guarded state. The other getters here rely on the same order.
    const juce::ScopedLock sl (routing.routingLock);
    return routing.inputDeviceName;
}

juce::String LarimonAudioProcessor::getOutputDeviceName() const
{
    const juce::ScopedLock sl (routing.routingLock);
    return routing.outputDeviceName;
}

juce::String LarimonAudioProcessor::getDeviceTypeName() const
{
    const juce::ScopedLock sl (routing.routingLock);
    return routing.deviceTypeName;
}

void LarimonAudioProcessor::selectMusicCaptureDevice (int index)
{
    if (musicCapture == nullptr)
        return;
    // Cleared before the switch, so the music does not count as playing on the strength of the old
    // device.
    musicRing.musicPlaying.store (false);
    musicCapture->pickDevice (index);
}

juce::StringArray LarimonAudioProcessor::getMusicCaptureDevices() const
{
    if (musicCapture == nullptr)
        return {};
    const juce::ScopedLock sl (musicCapture->lock);
    return musicCapture->deviceList;
}

juce::String LarimonAudioProcessor::getMusicCaptureDeviceName() const
{
    if (musicCapture == nullptr)
        return SystemAudioLoopbackCapture::placeholderName;
    const juce::ScopedLock sl (musicCapture->lock);
    return musicCapture->currentDeviceName;
}

juce::String LarimonAudioProcessor::getSystemOutputName() const
{
    if (musicCapture == nullptr)
        return {};
    const juce::ScopedLock sl (musicCapture->lock);
    return musicCapture->systemOutputName;
}

void LarimonAudioProcessor::setMusicApp (const juce::String& name)
{
    {
        const juce::ScopedLock sl (routing.routingLock);
        // Choosing the same app again neither writes the setting nor interrupts the capture.
        if (routing.musicApp == name)
            return;
        routing.musicApp = name;
    }
    storeKeptSetting ("musicApp", name);
    musicRing.musicPlaying.store (false);
    if (musicCapture != nullptr)
        musicCapture->requestReopen();
}

juce::String LarimonAudioProcessor::getMusicApp() const
{
    const juce::ScopedLock sl (routing.routingLock);
    return routing.musicApp;
}

bool LarimonAudioProcessor::setDawMusicCable (const juce::String& name, juce::String& error)
{
    // Even clearing the cable with an empty name fails without a capture object, because there is
    // nothing to switch.
    if (musicCapture == nullptr)
    {
        error = "no capture";
        return false;
    }

    juce::String previous;
    {
        const juce::ScopedLock sl (routing.routingLock);
        previous = routing.dawMusicCable;
    }

    if (name.isNotEmpty())
    {
        const auto devices = getMusicCaptureDevices();
        // The match is exact, including upper and lower case. Both checks come before any change,
        // so a refused name leaves the mode, the device and the remembered cable as they were.
        const int index = devices.indexOf (name, false);
        if (index < 0)
        {
            error = TRANS ("%name% was not found").replace ("%name%", name);
            return false;
        }
        // Capturing an endpoint the program itself plays into would feed its own sound back in as
        // music.
        if (isOwnOutputEndpoint (name))
        {
            error = TRANS ("%name% is already Mirel's output (Livestream or headphones). DAW mode needs a second virtual cable.")
                        .replace ("%name%", name);
            return false;
        }
        musicCapture->dawMode.store (true);
        selectMusicCaptureDevice (index);
    }
    else if (previous.isNotEmpty())
    {
        musicCapture->dawMode.store (false);
        musicRing.musicPlaying.store (false);
        musicCapture->pickDevice (-1);
    }

    {
        const juce::ScopedLock sl (routing.routingLock);
        routing.dawMusicCable = name;
    }
    storeKeptSetting ("dawMusicCable", name);
    return true;
}

juce::String LarimonAudioProcessor::getDawMusicCable() const
{
    const juce::ScopedLock sl (routing.routingLock);
    return routing.dawMusicCable;
}

bool LarimonAudioProcessor::setMixOutDevice (const juce::String& name, juce::String& error)
{
    // The new device is opened before the running one goes: when it cannot be opened, the old
    // sink keeps playing and every report still names the device that plays.
    std::unique_ptr<MixOutSink> sink;
    if (name.isNotEmpty())
    {
        // A missing factory and a device that fails to open end the same way: false is returned
        // before the running sink, the stored name or the latency has been touched.
        sink = mixOut.mixOutSinkFactory != nullptr ? mixOut.mixOutSinkFactory (name, *mixOut.mixOutRing, error) : nullptr;
        if (sink == nullptr)
            return false;
    }

    // The flag drops before the old sink is destroyed and rises again as the last step of the
    // swap, after the new sink is in place and the resync has been requested. Whoever checks the
    // flag should not find it set while there is no sink.
    mixOut.mixOutActive.store (false);
    mixOut.mixOutSink.reset();

    juce::String deviceName;
    {
        const juce::ScopedLock sl (routing.routingLock);
        // The name comes from the sink, not from the argument, and must be read before the
        // std::move below empties the local pointer. The copy in deviceName lets the setting be
        // written outside the lock.
        routing.mixOutDeviceName = sink != nullptr ? sink->getDeviceName() : juce::String();
        deviceName = routing.mixOutDeviceName;
    }
    latency.mixOutLatencyMs.store (sink != nullptr ? juce::jmax (0.0, sink->getLatencyMs()) : 0.0);

    mixOut.mixOutSink = std::move (sink);
    if (mixOut.mixOutSink != nullptr)
        mixOut.mixOutRing->resync.store (1); // the renderer re-primes from the current write position
    mixOut.mixOutActive.store (mixOut.mixOutSink != nullptr);

    storeKeptSetting ("mixOutDevice", deviceName);

    if (musicCapture != nullptr)
        musicCapture->requestReopen();
    return true;
}

juce::String LarimonAudioProcessor::getMixOutDeviceName() const
{
    const juce::ScopedLock sl (routing.routingLock);
    return routing.mixOutDeviceName;
}

bool LarimonAudioProcessor::isMixOutRunning() const
{
    return mixOut.mixOutSink != nullptr && mixOut.mixOutSink->isRunning();
}

float LarimonAudioProcessor::getMixOutBufferMs() const
{
    if (mixOut.mixOutSink == nullptr)
        return 0.0f;
    const double rate = mixOut.mixOutSink->getSampleRate();
    // Written as a negation so that a NaN rate is caught along with zero and negative ones. As an
    // example, 960 buffered frames at 48000 Hz are 20 ms.
    if (! (rate > 0.0))
        return 0.0f;
    return (float) (mixOut.mixOutRing->bufferedFrames.load() * 1000.0 / rate);
}

bool LarimonAudioProcessor::isDeviceInUseAsOutput (const juce::String& name) const
{
    // The names are copied under the lock and compared after it, so routingLock is not held during
    // device comparisons. The mix-out device has no stored type of its own and is compared as
    // "Shared".
    juce::String output, type, mixOut;
    {
        const juce::ScopedLock sl (routing.routingLock);
        output = routing.outputDeviceName;
        type = routing.deviceTypeName;
        mixOut = routing.mixOutDeviceName;
    }
    return routing::isSameAudioHardware (name, output, type) || routing::isSameAudioHardware (name, mixOut, "Shared");
}

// Stricter than isDeviceInUseAsOutput() in its first step, which compares endpoint names instead
// of hardware. If the names do not match, the question is settled by device id.
bool LarimonAudioProcessor::isOwnOutputEndpoint (const juce::String& name, const juce::String& sinkId) const
{
    juce::String output, type, mixOut;
    {
        const juce::ScopedLock sl (routing.routingLock);
        output = routing.outputDeviceName;
        type = routing.deviceTypeName;
        mixOut = routing.mixOutDeviceName;
    }
    if (routing::isSameEndpointName (name, output, type) || routing::isSameEndpointName (name, mixOut, "Shared"))
        return true;

    // The audio framework's device names never equal the sound server's: a device is the program's
    // own output when some stream of this process plays into it.
    auto id = sinkId;
    // A caller that already knows the id skips the lookup by name. If the lookup finds nothing,
    // the id stays empty and the answer is false.
    if (id.isEmpty())
    {
        mirel::platform::PlaybackDevice device;
        if (mirel::platform::findPlaybackDeviceByName (name, device, 1000))
            id = device.id;
    }
    return id.isNotEmpty() && mirel::platform::isOwnOutputDevice (id, 1000);
}
