/*
 * Records what a playback device is playing and passes it to the processor as music input, on its
 * own thread. The thread repeats passes: each one lists the devices, chooses one, opens a capture
 * and reads packets until an error, a reopen request or a change in whether a DAW is running ends
 * it. Other threads steer it through atomics and a requested device id under the lock, then wake
 * it with a reopen request. The system's default device may be switched along the way and is put
 * back under certain conditions when the thread ends.
 */
#include "audio/SystemAudioLoopbackCapture.h"
#include "LifecycleTrace.h"
#include "PluginProcessor.h"
#include "audio/DeviceRouting.h"
#include "platform/SystemAudioCapture.h"

#include <unistd.h>

namespace sysaudio = mirel::platform;

namespace
{
enum CaptureStatus : int
{
    statusOk = 0,
    statusCaptureFailed = 3,
    statusUnsupported = 5
};

const juce::StringArray& dawPrefixes()
{
    static const juce::StringArray prefixes { "cubase", "nuendo", "asiolink" };
    return prefixes;
}
} // namespace

bool isCubaseOrAsioLinkRunning()
{
    return sysaudio::isProcessRunningWithPrefix (dawPrefixes());
}

// Matches anywhere in the name and ignores case, so a prefix or suffix added by the system doesn't
// hide such a device.
bool isAsioVirtualSpeakerName (const juce::String& name)
{
    for (auto* word : { "Speakers 01", "Speakers 02", "Speakers 03", "Speakers 04", "ASIOVADPRO" })
        if (name.containsIgnoreCase (word))
            return true;
    return false;
}

// Virtual cables and application devices are ruled out along with the excluded name, which is
// compared trimmed and without regard to case.
bool isUsableLoopbackEndpoint (const juce::String& excludedName, const juce::String& name)
{
    if (name.trim().isEmpty() || name.trim().equalsIgnoreCase (excludedName.trim()) || isAsioVirtualSpeakerName (name))
        return false;
    const auto kind = routing::classifyDevice (name);
    return kind != routing::DeviceClass::virtualCable && kind != routing::DeviceClass::appDevice;
}

// Prefers the default device if it is usable, then the first usable one in list order; -1 means
// that there is none.
int pickFallbackRenderEndpoint (const juce::StringArray& names, int defaultIndex, const juce::String& excludedName)
{
    if (juce::isPositiveAndBelow (defaultIndex, names.size()) && isUsableLoopbackEndpoint (excludedName, names[defaultIndex]))
        return defaultIndex;
    for (int i = 0; i < names.size(); ++i)
        if (isUsableLoopbackEndpoint (excludedName, names[i]))
            return i;
    return -1;
}

//==============================================================================
SystemAudioLoopbackCapture::SystemAudioLoopbackCapture (LarimonAudioProcessor& o)
    : juce::Thread ("SystemAudioLoopback"), owner (o),
      packetLeft ((size_t) maxPacketFrames, 0.0f), packetRight ((size_t) maxPacketFrames, 0.0f)
{
    lifecycle::note ("SystemAudioLoopbackCapture made");
}

// The notify() cuts short a wait between passes, so the join doesn't have to sit it out.
SystemAudioLoopbackCapture::~SystemAudioLoopbackCapture()
{
    signalThreadShouldExit();
    notify();
    // Never by force (a killed thread aborts the program); every wait in the loop is bounded.
    stopThread (-1);
    lifecycle::note ("SystemAudioLoopbackCapture deleted");
}

void SystemAudioLoopbackCapture::requestReopen()
{
    // The flag is set before the wake-up, so the woken thread finds it and starts the next pass at
    // once.
    reopenRequested.store (true);
    notify();
}

// Keeps the id behind the index, because positions can shift when the next pass lists the devices
// again. The reopen request comes last, so the pass it triggers sees the complete pick. A negative
// index goes back to automatic choice.
void SystemAudioLoopbackCapture::pickDevice (int index)
{
    {
        const juce::ScopedLock sl (lock);
        requestedDeviceId = index >= 0 ? deviceIds[index] : juce::String();
    }
    targetDeviceIndex.store (index);
    manualDevice.store (index >= 0);
    requestReopen();
}

juce::String SystemAudioLoopbackCapture::getLastSetDefaultId() const
{
    const juce::ScopedLock sl (lock);
    return lastSetDefaultId;
}

void SystemAudioLoopbackCapture::switchDefaultPlaybackDevice (const juce::String& deviceId)
{
    if (deviceId.isEmpty())
        return;
    {
        const juce::ScopedLock sl (lock);
        // Noted even if the device is already the default, since restoreDefaultDevice() compares
        // against this id.
        lastSetDefaultId = deviceId;
    }
    if (sysaudio::getDefaultPlaybackDeviceId() == deviceId)
        return;

    // Streams that follow the default move with it, the program's own output among them when its
    // device is the default one: those are put back where they played.
    const int pid = (int) ::getpid();
    // Taken before the switch: afterwards the streams may already have moved, and where they
    // played would be lost.
    std::vector<sysaudio::ApplicationStream> own;
    for (auto& s : sysaudio::listApplicationStreams())
        if (s.processId == pid)
            own.push_back (s);

    sysaudio::setDefaultPlaybackDevice (deviceId);

    // The server may move them a little later (PipeWire's session manager does): look twice.
    for (int round = 0; round < 2 && ! own.empty(); ++round)
    {
        if (round > 0)
            juce::Thread::sleep (150);
        // Only streams that were listed before and now sit on another device are moved back; new
        // ones are left where they are.
        for (auto& now : sysaudio::listApplicationStreams())
            for (auto& before : own)
                if (now.index == before.index && now.deviceId != before.deviceId && before.deviceId.isNotEmpty())
                    sysaudio::moveApplicationStream (now.index, before.deviceId);
    }
}

void SystemAudioLoopbackCapture::run()
{
    // Read before the first pass, which may already change the default.
    initialDefaultId = sysaudio::getDefaultPlaybackDeviceId();
    while (! threadShouldExit())
        runPass();
    restoreDefaultDevice();
}

void SystemAudioLoopbackCapture::restoreDefaultDevice()
{
    // A device the user picked stays the default, except in DAW cable mode.
    if (manualDevice.load() && ! dawMode.load())
        return;
    const auto last = getLastSetDefaultId();
    if (last.isEmpty() || initialDefaultId.isEmpty() || last == initialDefaultId)
        return;
    // If the default is no longer the one set here, something else has changed it since, and that
    // choice stands.
    if (sysaudio::getDefaultPlaybackDeviceId() == last)
        sysaudio::setDefaultPlaybackDevice (initialDefaultId);
}

// One decay step. A left meter at 1.0 drops below 0.01, and so clears musicPresent, after 44
// steps.
void SystemAudioLoopbackCapture::decayMusicMeters()
{
    owner.meters.musicMeterLeft.store (owner.meters.musicMeterLeft.load() * 0.9f);
    owner.meters.musicMeterRight.store (owner.meters.musicMeterRight.load() * 0.9f);
    if (owner.meters.musicMeterLeft.load() < 0.01f)
        owner.blockStatus.musicPresent.store (false);
    for (auto& band : owner.meters.musicSpectrum)
        band.store (band.load() * 0.88f);
}

bool SystemAudioLoopbackCapture::musicMetersDown() const
{
    // Far below what any meter draws: decaying further changes nothing shown.
    constexpr float floor = 1.0e-5f;
    if (owner.meters.musicMeterLeft.load() > floor || owner.meters.musicMeterRight.load() > floor)
        return false;
    for (auto& band : owner.meters.musicSpectrum)
        if (band.load() > floor)
            return false;
    return true;
}

// Each early return goes through retryLater, so a lasting failure is retried at intervals instead
// of in a tight loop.
void SystemAudioLoopbackCapture::runPass()
{
    passCount.fetch_add (1);
    // Cleared before the devices are listed, so a request that arrives during this pass still
    // leads to another one.
    if (reopenRequested.exchange (false))
        reopenCount.fetch_add (1);
    const bool dawRunning = isCubaseOrAsioLinkRunning();

    auto retryLater = [this] (int status, int ms)
    {
        owner.captureStatus.store (status);
        if (! reopenRequested.load())
            wait (ms);
    };

    juce::String error;
    const auto devices = sysaudio::listPlaybackDevices (sysaudio::systemAudioTimeoutMs, &error);
    if (devices.empty())
    {
        // The name and the list stay as last published.
        retryLater (error.isNotEmpty() ? statusUnsupported : statusCaptureFailed, 500);
        return;
    }

    juce::StringArray names, ids;
    int syncIndex = -1, realtekIndex = -1, focusriteIndex = -1, firstIndex = -1;
    for (size_t k = 0; k < devices.size(); ++k)
    {
        const int i = (int) k;
        auto name = devices[k].name.trim();
        if (name.isEmpty())
            name = "Playback Device " + juce::String (i + 1);
        names.add (name);
        ids.add (devices[k].id);
        if (name.containsIgnoreCase ("Speakers 01"))
        {
            syncIndex = i;
            if (syncSpeakersId.isEmpty())
                syncSpeakersId = devices[k].id;
        }
        if (! isAsioVirtualSpeakerName (name))
        {
            if (realtekIndex < 0 && name.containsIgnoreCase ("Realtek"))
                realtekIndex = i;
            if (focusriteIndex < 0 && name.containsIgnoreCase ("Focusrite"))
                focusriteIndex = i;
            if (firstIndex < 0)
                firstIndex = i;
        }
    }
    // The two name matches win over list order; the first device that isn't a virtual speaker is
    // the last resort.
    const int realIndex = realtekIndex >= 0 ? realtekIndex : (focusriteIndex >= 0 ? focusriteIndex : firstIndex);

    // The user's pick is found by its id.
    int chosen = -1;
    juce::String requestedId;
    {
        // Names and ids are replaced together under the lock, so an index given to pickDevice()
        // meets a matching pair of lists.
        const juce::ScopedLock sl (lock);
        deviceList = names;
        deviceIds = ids;
        requestedId = requestedDeviceId;
    }
    if (manualDevice.load() && requestedId.isNotEmpty())
    {
        // If the picked device is gone, chosen stays -1 and this pass chooses automatically. The
        // pick itself is kept and takes effect again once a pass finds its id in the list.
        chosen = ids.indexOf (requestedId);
        if (chosen >= 0)
        {
            targetDeviceIndex.store (chosen);
            switchDefaultPlaybackDevice (requestedId);
        }
    }

    // Queried after the possible switch above, so that it reflects a pick that has just become the
    // default.
    const auto defaultId = sysaudio::getDefaultPlaybackDeviceId();
    const int defaultIndex = ids.indexOf (defaultId);
    if (chosen < 0)
    {
        // Without a usable pick, a running DAW leads to the sync speakers. With no DAW running, a
        // default left on a virtual speaker is moved to a real device. In other cases, the current
        // default is recorded as it is.
        if (dawRunning && syncIndex >= 0)
        {
            switchDefaultPlaybackDevice (syncSpeakersId);
            targetDeviceIndex.store (syncIndex);
            chosen = syncIndex;
        }
        else if (! dawRunning && defaultIndex >= 0 && isAsioVirtualSpeakerName (names[defaultIndex]) && realIndex >= 0)
        {
            switchDefaultPlaybackDevice (ids[realIndex]);
            targetDeviceIndex.store (realIndex);
            chosen = realIndex;
        }
        else
            chosen = defaultIndex;
    }
    if (chosen < 0)
    {
        retryLater (statusCaptureFailed, 500);
        return;
    }

    // Recording the program's own output would feed it back.
    const auto endpointName = names[chosen];
    bool wantLeaveOut = owner.isOwnOutputEndpoint (endpointName, ids[chosen]);
    const auto kind = routing::classifyDevice (endpointName);
    if (wantLeaveOut && (kind == routing::DeviceClass::virtualCable || kind == routing::DeviceClass::appDevice))
    {
        // The pick has to be dropped here, or the next pass would find it by its id and choose the
        // same device again.
        if (manualDevice.load())
        {
            targetDeviceIndex.store (-1);
            manualDevice.store (false);
            const juce::ScopedLock sl (lock);
            requestedDeviceId = {};
        }
        chosen = pickFallbackRenderEndpoint (names, defaultIndex, endpointName);
        if (chosen < 0)
        {
            owner.controls.selfCaptureGuard.store (false);
            retryLater (statusCaptureFailed, 500);
            return;
        }
        // The fallback is another device, so whether it carries the program's own output is asked
        // afresh.
        wantLeaveOut = owner.isOwnOutputEndpoint (names[chosen], ids[chosen]);
    }

    sysaudio::SystemAudioCapture capture;
    bool leftOut = false;
    // Leaving out the own process is tried first. If that isn't possible or fails, the whole
    // device is opened further down and selfCaptureGuard is set instead.
    if (wantLeaveOut && sysaudio::SystemAudioCapture::canLeaveOutOwnProcess())
        leftOut = capture.open (ids[chosen], sysaudio::SystemAudioCapture::Mode::leaveOutOwnProcess, error,
                                leaveOutTimeoutMs);

    const auto outputName = owner.getOutputDeviceName();
    const auto typeName = owner.getDeviceTypeName();
    owner.controls.heardDirectlyAuto.store (leftOut
                                   || (! wantLeaveOut && typeName.containsIgnoreCase ("ASIO")
                                       && routing::sameHardwareByTokens (names[chosen], outputName)));
    owner.controls.selfCaptureGuard.store (wantLeaveOut && ! leftOut);

    auto shownName = names[chosen];
    if (dawRunning && isAsioVirtualSpeakerName (shownName))
        shownName << " (Cubase Sync)";
    {
        const juce::ScopedLock sl (lock);
        currentDeviceName = shownName;
        systemOutputName = defaultIndex >= 0 ? names[defaultIndex] : juce::String();
    }

    if (! leftOut && ! capture.open (ids[chosen], sysaudio::SystemAudioCapture::Mode::wholeDevice, error))
    {
        {
            const juce::ScopedLock sl (lock);
            statusText = error;
        }
        // Tells a capture that failed on a working sound server from a server that doesn't answer
        // at all.
        retryLater (sysaudio::isSystemAudioAvailable (1000) ? statusCaptureFailed : statusUnsupported, 300);
        return;
    }
    {
        const juce::ScopedLock sl (lock);
        statusText = {};
    }
    owner.captureStatus.store (statusOk);

    const double rate = capture.getSampleRate();
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    double lastDawCheckMs = now(), lastDataMs = now(), lastDecayMs = now();
    while (! threadShouldExit() && ! reopenRequested.load())
    {
        if (now() - lastDawCheckMs >= dawCheckMs)
        {
            lastDawCheckMs = now();
            // A manual pick isn't affected by a DAW starting or ending. Otherwise the flag is set
            // before leaving, which also skips the pause at the end of the pass.
            if (! manualDevice.load() && isCubaseOrAsioLinkRunning() != dawRunning)
            {
                targetDeviceIndex.store (-1);
                reopenRequested.store (true);
                break;
            }
        }

        int size = capture.getNextPacketSize();
        if (size < 0)
            break;
        if (size > 0)
        {
            bool failed = false;
            // Reads everything that is queued before waiting again, but checks for exit and reopen
            // requests between packets.
            while (size > 0 && ! threadShouldExit() && ! reopenRequested.load())
            {
                const int n = capture.readPacket (packetLeft.data(), packetRight.data(), maxPacketFrames);
                if (n < 0)
                {
                    failed = true;
                    break;
                }
                // During karaoke, packets are still read, so that the queue keeps moving, but they
                // don't reach the music input.
                if (n > 0 && ! owner.controls.karaokeActive.load())
                    owner.writeMusicInput (packetLeft.data(), packetRight.data(), n, rate);
                size = capture.getNextPacketSize();
            }
            if (failed)
                break;
            lastDataMs = now();
            continue;
        }

        // The meters fall by one step per millisecond without music.
        if (now() - lastDataMs > musicQuietMs)
            for (; lastDecayMs + 1.0 <= now(); lastDecayMs += 1.0)
                decayMusicMeters();
        else
            lastDecayMs = now();
        // Once the meters are down, there is nothing left to animate and the idle wait is used
        // instead.
        const bool idle = now() - lastDataMs > musicQuietMs && musicMetersDown();
        if (! capture.waitForServer (idle ? idleWaitMs : serverWaitMs))
            break;
    }

    capture.close();
    // A capture that ended by itself pauses before the next pass; a reopen or exit request goes
    // ahead without delay.
    if (! reopenRequested.load() && ! threadShouldExit())
        wait (300);
}
