/*
 * Remembers the audio setup in use as the preferred one, notices when it goes missing or stalls,
 * and reopens it once it is listed again. A 250 ms timer and the device manager's change messages
 * both lead to check(), which compares the current setup with the preferred one and moves state: 0
 * is normal watching, 1 waits for the preferred device, 2 waits for a reopening to prove itself, 3
 * means recovery was stopped by request. publishState() then passes the mutes to the processor and
 * reports changed notices through onChange. Times are in seconds from clock.
 */
#include "audio/DeviceGuardian.h"
#include "platform/NumberText.h"
#include "AppSettings.h"
#include "PluginProcessor.h"
#include "platform/SoundServerDeviceType.h"
#include "platform/XmlReader.h"

namespace
{
const char* const settingsKey = "preferredAudioSetup";
const char* const musicTapPrefix = "Mirel Music Tap";

// Channel sets are stored as binary text, highest channel first: channels 0 and 1 give "11",
// channel 2 alone gives "100". parseChannels reads the same form back.
juce::String channelText (const juce::BigInteger& channels) { return channels.toString (2); }

juce::BigInteger parseChannels (const juce::String& text)
{
    juce::BigInteger b;
    b.parseString (text, 2);
    return b;
}
} // namespace

//==============================================================================
bool DeviceGuardian::Setup::namesDevice() const
{
    return type.isNotEmpty() && (input.isNotEmpty() || output.isNotEmpty());
}

// Rate, buffer and channels are left out on purpose: changing those on the same devices is not a
// change of device.
bool DeviceGuardian::Setup::onSameDevices (const Setup& other) const
{
    return type == other.type && input == other.input && output == other.output;
}

// Requires an output with at least one active channel, so an input-only setup is not remembered,
// nor is one whose input or output name begins with the tap prefix.
bool DeviceGuardian::Setup::isValidForStoring() const
{
    return output.isNotEmpty() && ! parseChannels (outChans).isZero() && ! input.startsWith (musicTapPrefix)
           && ! output.startsWith (musicTapPrefix);
}

juce::String DeviceGuardian::Setup::toXmlText() const
{
    juce::XmlElement e ("PREFERREDAUDIO");
    e.setAttribute ("type", type);
    e.setAttribute ("input", input);
    e.setAttribute ("output", output);
    e.setAttribute ("rate", rate);
    e.setAttribute ("buffer", buffer);
    e.setAttribute ("inChans", inChans);
    e.setAttribute ("outChans", outChans);
    return e.toString();
}

DeviceGuardian::Setup DeviceGuardian::Setup::fromXmlText (const juce::String& text)
{
    Setup s;
    const auto e = mirel::platform::parseXmlSafely (text);
    // Missing or unreadable text, or another root tag, yields an empty Setup, for which
    // namesDevice() is false.
    if (e == nullptr || ! e->getTagName().equalsIgnoreCase ("PREFERREDAUDIO"))
        return s;
    // Older versions stored the sound server's names in the language of the day.
    using mirel::platform::SoundServerDeviceType;
    s.type = SoundServerDeviceType::fixedTypeName (e->getStringAttribute ("type"));
    s.input = SoundServerDeviceType::fixedDeviceName (s.type, e->getStringAttribute ("input"));
    s.output = SoundServerDeviceType::fixedDeviceName (s.type, e->getStringAttribute ("output"));
    s.rate = mirel::platform::numberAttribute (*e, "rate");
    s.buffer = e->getIntAttribute ("buffer");
    s.inChans = e->getStringAttribute ("inChans");
    s.outChans = e->getStringAttribute ("outChans");
    return s;
}

// Gives a lone active channel a neighbour; none, or two and more, come back unchanged. Channel 2
// alone becomes 2 and 3, but on a device with 3 channels it is the last one and becomes 1 and 2. A
// maxChannels of 0 means the count is not known, so the next channel up is taken.
juce::BigInteger DeviceGuardian::pairChannels (const juce::BigInteger& channels, int maxChannels)
{
    if (channels.countNumberOfSetBits() != 1 || (maxChannels > 0 && maxChannels < 2))
        return channels;
    const int i = channels.findNextSetBit (0);
    auto paired = channels;
    const bool last = maxChannels > 0 && i >= maxChannels - 1;
    paired.setBit (last ? i - 1 : i + 1);
    return paired;
}

//==============================================================================
DeviceGuardian::DeviceGuardian (juce::AudioDeviceManager& dm, LarimonAudioProcessor& p, Clock c)
    : deviceManager (dm), processor (p), clock (std::move (c))
{
    // A millisecond counter rather than the time of day, so setting the system clock does not
    // upset the waits.
    if (clock == nullptr)
        clock = [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };

    if (auto settings = openSettingsFile())
        preferred = Setup::fromXmlText (settings->getValue (settingsKey));
    // A stored setup that fails the test is dropped; check() then adopts the first healthy device
    // that passes it.
    if (! preferred.namesDevice() || ! preferred.isValidForStoring())
        preferred = {};

    // The counter's present value is the baseline, so only blocks processed from now on count as
    // flowing audio.
    lastCallbackCount = processor.blockStatus.blockCounter.load();
    const double now = clock();
    createdTime = lastCallbackTime = lastChangeTime = now;
    // Registered before the first fingerprint is taken, because the fingerprint includes this
    // counter's opens.
    deviceManager.addAudioCallback (&openCounter);
    fingerprint = currentFingerprint();
    deviceManager.addChangeListener (this);
    check();
    startTimer (250);
}

DeviceGuardian::~DeviceGuardian()
{
    // The timer and listener go first, so that no check can set the mutes again. Clearing them
    // matters because the processor is only referenced here and would otherwise stay silenced.
    stopTimer();
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (&openCounter);
    processor.controls.inputMutedByGuardian.store (false);
    processor.controls.outputMutedByGuardian.store (false);
}

void DeviceGuardian::timerCallback() { check(); }

void DeviceGuardian::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rescanPreferredType (clock()); // the lists may have changed: look again at once
    check();
    restartMixOut();
}

//==============================================================================
DeviceGuardian::Setup DeviceGuardian::currentSetup() const
{
    Setup s;
    s.type = deviceManager.getCurrentAudioDeviceType();
    const auto setup = deviceManager.getAudioDeviceSetup();
    s.input = setup.inputDeviceName;
    s.output = setup.outputDeviceName;
    // The names come from the manager's setup and can remain when the device is closed; rate,
    // buffer and channels are filled in only from an open device.
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && device->isOpen())
    {
        s.rate = device->getCurrentSampleRate();
        s.buffer = device->getCurrentBufferSizeSamples();
        s.inChans = channelText (device->getActiveInputChannels());
        s.outChans = channelText (device->getActiveOutputChannels());
    }
    return s;
}

// The count of opens makes a device that was closed and reopened with identical settings count as
// a change.
juce::String DeviceGuardian::currentFingerprint() const
{
    return currentSetup().toXmlText() + juce::String::toHexString (openCounter.opens.load());
}

void DeviceGuardian::rescanPreferredType (double now)
{
    // Stamped before any early return, so check() keeps its 2 s spacing whichever way this ends.
    lastRescanTime = now;
    if (preferred.type.isEmpty())
        return;
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != preferred.type)
            continue;
        if (dynamic_cast<mirel::platform::SoundServerDeviceType*> (type) != nullptr)
            return; // its watcher keeps the lists current
        if (preferred.type == "ALSA")
        {
            // JUCE's ALSA type scans once for good; a fresh one sees what is plugged in now.
            std::unique_ptr<juce::AudioIODeviceType> fresh (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
            if (fresh != nullptr)
            {
                fresh->scanForDevices();
                // Kept apart because the manager's own ALSA type still holds its old lists;
                // isListed() prefers these names.
                rescannedNames[preferred.type] = { fresh->getDeviceNames (true), fresh->getDeviceNames (false) };
            }
            return;
        }
        // A device closed under us (a JACK server that went away) still has port updates queued
        // that call into libjack; once the scan's own client has come and gone they abort the
        // program. Deleting the device cancels them.
        if (auto* d = deviceManager.getCurrentAudioDevice();
            d != nullptr && ! d->isOpen() && d->getTypeName() == type->getTypeName())
            deviceManager.closeAudioDevice();
        type->scanForDevices();
        return;
    }
}

// An empty input or output name needs no match, so an output-only setup counts as listed when its
// output is there. A type that is not available gives false.
bool DeviceGuardian::isListed (const Setup& s)
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getTypeName() != s.type)
            continue;
        juce::StringArray inputs, outputs;
        if (auto it = rescannedNames.find (s.type); it != rescannedNames.end())
        {
            inputs = it->second.first;
            outputs = it->second.second;
        }
        else
        {
            inputs = type->getDeviceNames (true);
            outputs = type->getDeviceNames (false);
        }
        return (s.input.isEmpty() || inputs.contains (s.input)) && (s.output.isEmpty() || outputs.contains (s.output));
    }
    return false;
}

//==============================================================================
void DeviceGuardian::check()
{
    const double now = clock();
    // Uses the verdict of the previous check, since this one's is not known yet. Scanning is
    // limited to once in 2 s and left out while audio runs well.
    if (! lastHealthy && now - lastRescanTime >= 2.0)
        rescanPreferredType (now);

    const Setup cur = currentSetup();
    auto* device = deviceManager.getCurrentAudioDevice();
    const bool devOk = device != nullptr && device->isOpen() && device->isPlaying();

    const auto newFingerprint = cur.toXmlText() + juce::String::toHexString (openCounter.opens.load());
    // Any difference in devices, format or opens restarts the time that stable is measured from.
    if (newFingerprint != fingerprint)
    {
        fingerprint = newFingerprint;
        lastChangeTime = now;
    }
    // Only whether the count moved matters, not by how much, so a counter that wraps does no harm.
    if (const int count = processor.blockStatus.blockCounter.load(); count != lastCallbackCount)
    {
        lastCallbackCount = count;
        lastCallbackTime = now;
    }

    const bool curNames = cur.namesDevice();
    const bool hasPref = preferred.namesDevice();
    const bool prefAvail = hasPref && isListed (preferred);
    const bool onPref = curNames && hasPref && cur.onSameDevices (preferred);
    const bool onFallback = fallback.namesDevice() && curNames && cur.onSameDevices (fallback);
    // Flowing means a block within the last 1.5 s, stable means no change for 2 s, and healthy
    // needs both. A device opened at 10.0 can be healthy from 12.0, if a block was counted after
    // 10.5.
    const bool flowing = devOk && now - lastCallbackTime < 1.5;
    const bool stable = devOk && now - lastChangeTime >= 2.0;
    const bool healthy = flowing && stable;
    // The preferred device is open and settled but delivers no blocks; it is treated like a
    // missing one, so that it gets reopened.
    const bool stalled = stable && ! flowing && onPref;
    const bool backOnPref = prefAvail && onPref && healthy;
    lastHealthy = healthy;

    bool restoreNow = false, adopted = false;
    auto adoptCurrent = [&] {
        adopt (cur);
        adopted = true;
    };

    if (! hasPref)
    {
        if (healthy)
        {
            state = 0;
            adoptCurrent();
        }
    }
    else if (state == 0)
    {
        if (! prefAvail || stalled)
        {
            state = 1;
            // Backdated by the full wait, so that state 1 may try a restore at the very next check
            // if the device is listed.
            stateTime = now - 2.0;
            recoveryHidden = false;
            usingDefaultInput = false;
            fallback = curNames && ! onPref ? cur : Setup();
            // Lost within 5 s of construction counts as missing since the start; restored() hands
            // this on.
            missingAtStart = now - createdTime < 5.0;
        }
        else if (healthy && ! onPref)
        {
            // The preferred device is still listed but another one runs well, so this is taken as
            // a deliberate switch and becomes the new preference.
            adoptCurrent();
        }
    }
    else if (state == 1)
    {
        if (prefAvail && now - stateTime >= 2.0)
        {
            // stateTime marks the attempt; state 2 measures its 2 s from here, and so does the
            // next try in state 1.
            stateTime = now;
            state = 2;
            restoreNow = true;
        }
    }
    else if (state == 2)
    {
        // Tested before the timeout, so that success wins when both fall due together. After a
        // restore at 10.0, the check at 12.0 either confirms it or returns to state 1, which may
        // try again at the following check.
        if (backOnPref)
        {
            restored();
            state = 0;
        }
        else if (now - stateTime >= 2.0)
        {
            state = 1;
        }
    }
    else if (state == 3)
    {
        // After a stop no restore is attempted. Watching resumes when the preferred device runs
        // again by other means, or when a device other than the fallback runs well and is adopted.
        if (backOnPref)
        {
            restored();
            state = 0;
        }
        else if (healthy && ! onPref && ! onFallback)
        {
            state = 0;
            adoptCurrent();
        }
    }

    // Keeps rate, buffer and channels of the preferred device up to date.
    if (! adopted && state == 0 && onPref && devOk && preferred.toXmlText() != cur.toXmlText()
        && now - lastChangeTime >= 2.0)
        adopt (cur);

    if (restoreNow)
    {
        // The pairing and output fixes are left to a later check, so that they do not reopen the
        // device in the same pass.
        restore();
        // The restore's own change counts from now, so that its 2 s of stability end together
        // with the 2 s the retry waits, not a check later.
        fingerprint = currentFingerprint();
        lastChangeTime = now;
    }
    else if (devOk)
    {
        fixInputPairing();
        fixOutputChannels();
    }

    const auto setup = deviceManager.getAudioDeviceSetup();
    deviceSummary = deviceManager.getCurrentAudioDeviceType() + "|" + setup.inputDeviceName + "|" + setup.outputDeviceName;
    device = deviceManager.getCurrentAudioDevice(); // a restore or a fix may have replaced it
    bool available = device != nullptr && device->isOpen();
    // Without an open device the notice still makes sense if the current type lists something to
    // choose.
    if (auto* type = deviceManager.getCurrentDeviceTypeObject(); ! available && type != nullptr)
        available = type->getDeviceNames (false).size() > 0 || type->getDeviceNames (true).size() > 0;
    // Counts 4 s from the later of the last change and the last block: with a change at 10 and a
    // block at 11 it appears at 15. Recovery has its own notice, and an acknowledged combination
    // of type and names stays quiet.
    silentNotice = available && now - juce::jmax (lastChangeTime, lastCallbackTime) >= 4.0 && state != 1 && state != 2
                   && deviceSummary != acknowledgedSummary;

    publishState();
}

void DeviceGuardian::adopt (const Setup& cur)
{
    // A setup that may not be stored leaves the earlier preference in place, both here and in the
    // settings.
    if (! cur.namesDevice() || ! cur.isValidForStoring())
        return;
    preferred = cur;
    setSettingsValue (settingsKey, cur.toXmlText());
}

void DeviceGuardian::restore()
{
    // The type is switched before the setup is read, because the manager's setup and device names
    // belong to its current type.
    if (deviceManager.getCurrentAudioDeviceType() != preferred.type)
        deviceManager.setCurrentAudioDeviceType (preferred.type, true);

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.inputDeviceName = preferred.input;
    setup.outputDeviceName = preferred.output;
    // Zero or empty values were never recorded, so the manager's own are kept for them.
    if (preferred.rate > 0.0)
        setup.sampleRate = preferred.rate;
    if (preferred.buffer > 0)
        setup.bufferSize = preferred.buffer;
    if (preferred.inChans.isNotEmpty())
    {
        // The device is not open yet and its channel count is unknown, hence the 0. Pairing
        // already here spares a second opening by fixInputPairing().
        setup.inputChannels = pairChannels (parseChannels (preferred.inChans), 0);
        setup.useDefaultInputChannels = false;
    }
    if (preferred.outChans.isNotEmpty())
    {
        setup.outputChannels = parseChannels (preferred.outChans);
        setup.useDefaultOutputChannels = false;
    }
    if (preferred.output.isNotEmpty() && setup.outputChannels.isZero())
        setup.useDefaultOutputChannels = true;

    // With a device present, the manager returns early when the setup equals the current one.
    // Closing first forces a real reopening, which a stalled device needs.
    deviceManager.closeAudioDevice();
    deviceManager.setAudioDeviceSetup (setup, true); // a failure is retried by the next checks
}

void DeviceGuardian::restored()
{
    fallback = {};
    // Copied before it is cleared, so that restoredAtStart is already right when onRestored is
    // called.
    restoredAtStart = missingAtStart;
    missingAtStart = false;
    const auto mixOutName = processor.getMixOutDeviceName();
    // A Mix Out that is chosen but not running gets another start now that the main device is
    // back.
    if (mixOutName.isNotEmpty() && ! processor.isMixOutRunning())
    {
        juce::String error;
        processor.setMixOutDevice (mixOutName, error);
    }
    if (onRestored != nullptr)
        onRestored (preferredDeviceName());
}

void DeviceGuardian::fixInputPairing()
{
    // One attempt for each fingerprint: if it leaves the setup as it was, the next check does not
    // try again 250 ms later.
    if (fingerprint == inputFixFingerprint)
        return;
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    const auto active = device->getActiveInputChannels();
    const auto paired = pairChannels (active, device->getInputChannelNames().size());
    if (paired == active)
        return;
    inputFixFingerprint = fingerprint;
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.inputChannels = paired;
    setup.useDefaultInputChannels = false;
    deviceManager.setAudioDeviceSetup (setup, true);
}

// Handles a device that is open with outputs but has none active, which would be silent. The
// manager's default channels are tried first, then an explicit choice.
void DeviceGuardian::fixOutputChannels()
{
    if (fingerprint == outputFixFingerprint)
        return;
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || device->getOutputChannelNames().isEmpty())
        return;
    auto setup = deviceManager.getAudioDeviceSetup();
    if (setup.outputDeviceName.isEmpty() || ! device->getActiveOutputChannels().isZero())
        return;
    outputFixFingerprint = fingerprint;
    setup.useDefaultOutputChannels = true;
    deviceManager.setAudioDeviceSetup (setup, true);

    // The manager's default is the channel count last chosen, which is none after the user
    // switched every output off: then the first two.
    device = deviceManager.getCurrentAudioDevice();
    if (device != nullptr && device->isOpen() && device->getActiveOutputChannels().isZero())
    {
        setup = deviceManager.getAudioDeviceSetup();
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        // Switches on the first two outputs, or the only one on a mono device.
        setup.outputChannels.setRange (0, juce::jmin (2, device->getOutputChannelNames().size()), true);
        deviceManager.setAudioDeviceSetup (setup, true);
    }
}

// A Mix Out device that stopped is started again. A device that is not there fails to open and
// leaves the choice as it was, so trying it stands in for looking it up first.
void DeviceGuardian::restartMixOut()
{
    const auto name = processor.getMixOutDeviceName();
    if (name.isEmpty() || processor.isMixOutRunning())
        return;
    juce::String error;
    processor.setMixOutDevice (name, error);
}

//==============================================================================
void DeviceGuardian::publishState()
{
    const bool recovering = state == 1 || state == 2;
    // The input is muted during recovery because it may be a device nobody chose, and freed once
    // the default input was asked for.
    processor.controls.inputMutedByGuardian.store (recovering && ! usingDefaultInput);
    // The output is silenced only while the notice says why: an ignored notice leaves it playing.
    processor.controls.outputMutedByGuardian.store (recovering && (! recoveryHidden || usingDefaultInput));
    reportShown();
}

void DeviceGuardian::reportShown()
{
    const bool recovering = state == 1 || state == 2;
    const bool recoveryNotice = recovering && ! recoveryHidden;
    const bool defaultInputNotice = recovering && usingDefaultInput;
    // Called at each check, so onChange fires only when one of the three notices appears or goes.
    if (recoveryNotice == recoveryNoticeShown && defaultInputNotice == defaultInputNoticeShown
        && silentNotice == silentNoticeShown)
        return;
    // Stored before the callback, so that a call back into this class from onChange does not
    // report the same change twice.
    recoveryNoticeShown = recoveryNotice;
    defaultInputNoticeShown = defaultInputNotice;
    silentNoticeShown = silentNotice;
    if (onChange != nullptr)
        onChange();
}

// Ends a running recovery and lifts both mutes. The preferred setup stays remembered, and state 3
// keeps check() from reopening it. In other states the state is left alone.
void DeviceGuardian::stopRecovery()
{
    if (state == 1 || state == 2)
    {
        recoveryHidden = false;
        usingDefaultInput = false;
        state = 3;
    }
    processor.controls.inputMutedByGuardian.store (false);
    processor.controls.outputMutedByGuardian.store (state == 1 || state == 2);
    reportShown();
}

void DeviceGuardian::hideRecoveryNotice()
{
    // Recovery itself goes on: the output is heard again unless the default input is in use, while
    // the input stays muted.
    if (state == 1 || state == 2)
        recoveryHidden = true;
    publishState();
}

void DeviceGuardian::useDefaultInput()
{
    if (state == 1 || state == 2)
    {
        recoveryHidden = false;
        // Frees the input and, through publishState(), keeps the output muted until recovery ends.
        usingDefaultInput = true;
    }
    juce::String name;
    if (auto* type = deviceManager.getCurrentDeviceTypeObject())
    {
        const auto names = type->getDeviceNames (true);
        // A negative default index falls back to the first entry; with an empty list the name
        // stays empty and nothing is opened.
        const int index = juce::jmax (0, type->getDefaultDeviceIndex (true));
        if (index < names.size())
            name = names[index];
    }
    auto setup = deviceManager.getAudioDeviceSetup();
    // Skips the preferred input, which is the one being recovered, and the input already set,
    // where there is nothing to switch.
    if (name.isNotEmpty() && name != preferred.input && name != setup.inputDeviceName)
    {
        setup.inputDeviceName = name;
        setup.useDefaultInputChannels = true;
        deviceManager.setAudioDeviceSetup (setup, true);
        // The new combination becomes the fallback, so that state 3 does not adopt it as a
        // deliberate choice.
        fallback = currentSetup();
    }
    publishState();
}

void DeviceGuardian::acknowledgeSilentDevice()
{
    // Remembers type and names rather than a plain flag, so the notice can return once any of them
    // differs.
    acknowledgedSummary = deviceSummary;
    silentNotice = false;
    publishState();
}

juce::String DeviceGuardian::preferredDeviceName() const
{
    // The input is named first; the output stands in for a setup without one.
    return preferred.input.isNotEmpty() ? preferred.input : preferred.output;
}
