/*
 * Presents the sound server to JUCE as a device type and keeps its device names current.
 * scanForDevices reads the lists and starts a watcher thread, which holds a connection of its own,
 * rereads when it hears of a change and passes the result to publish. That stores it as latest,
 * and handleAsyncUpdate later copies it to shown on the message thread, which is the list that
 * names and new devices are taken from. Both lists are guarded by lock.
 */
#include "platform/SoundServerDeviceType.h"
#include "platform/JackMessages.h"
#include "platform/SoundServerDevice.h"
#include "platform/SystemAudioPulse.h"

namespace mirel::platform
{
namespace
{
constexpr int scanTimeoutMs = 800;

// The server's names as the lists show them; "Default" first when there is anything to pick.
juce::StringArray shownNames (const SoundServerDeviceList& list, bool input, const juce::String& defaultName)
{
    // With no endpoints the result stays empty, without a default entry, and getDefaultDeviceIndex
    // turns that into -1.
    auto names = list.names (input);
    if (! names.isEmpty())
        names.insert (0, defaultName);
    return names;
}

// The name as written, in the language now shown, or as older versions stored it in Vietnamese.
bool isNameOf (const juce::String& name, const char* fixedName)
{
    if (name.isEmpty())
        return false;
    if (name == fixedName || name == TRANS (fixedName))
        return true;
    const bool type = juce::String (fixedName) == SoundServerDeviceType::typeId;
    return name == juce::String::fromUTF8 (type ? "M\xc3\xa1y ch\xe1\xbb\xa7 \xc3\xa2m thanh" : "M\xe1\xba\xb7" "c \xc4\x91\xe1\xbb\x8bnh");
}
} // namespace

SoundServerDeviceType::SoundServerDeviceType()
    : juce::AudioIODeviceType (typeId), juce::Thread ("Sound server watcher"), defaultName (defaultDeviceId)
{
}

SoundServerDeviceType::~SoundServerDeviceType()
{
    signalThreadShouldExit();
    // Wakes the watcher from its pauses between connection attempts, so that it sees the exit flag
    // without sitting out the full second.
    notify();
    // Never by force (a killed thread aborts the program); every wait in the loop is bounded.
    stopThread (-1);
    // Comes after the thread has ended, because publish could trigger another update until then.
    cancelPendingUpdate();
}

juce::String SoundServerDeviceType::displayName() { return TRANS ("Sound server"); }
juce::String SoundServerDeviceType::defaultDeviceName() { return TRANS ("Default"); }
juce::String SoundServerDeviceType::noServerMessage() { return TRANS ("No sound server is running"); }

juce::String SoundServerDeviceType::fixedTypeName (const juce::String& name)
{
    return isNameOf (name, typeId) ? juce::String (typeId) : name;
}

juce::String SoundServerDeviceType::fixedDeviceName (const juce::String& typeName, const juce::String& name)
{
    // The type is checked first, so a device of another type that happens to be called "Default"
    // keeps its name.
    return fixedTypeName (typeName) == typeId && isNameOf (name, defaultDeviceId) ? juce::String (defaultDeviceId) : name;
}

juce::String SoundServerDeviceType::shownName (const juce::String& name)
{
    if (name == typeId)
        return displayName();
    if (name == defaultDeviceId)
        return defaultDeviceName();
    return name;
}

void SoundServerDeviceType::useFixedNames (juce::XmlElement& deviceSetup)
{
    const auto type = fixedTypeName (deviceSetup.getStringAttribute ("deviceType"));
    if (type != typeId)
        return;
    deviceSetup.setAttribute ("deviceType", type);
    for (auto* key : { "audioOutputDeviceName", "audioInputDeviceName" })
        if (deviceSetup.hasAttribute (key))
            deviceSetup.setAttribute (key, fixedDeviceName (type, deviceSetup.getStringAttribute (key)));
}

void SoundServerDeviceType::scanForDevices()
{
    // The server is read before the lock is taken, so other callers can still get at the old list
    // while it answers.
    auto list = readSoundServerDevices (scanTimeoutMs);
    {
        const juce::ScopedLock sl (lock);
        shown = list;
        // With latest set too, the watcher's first reading is news only if something differs from
        // this scan.
        latest = list;
        scanned = true;
    }
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
}

juce::StringArray SoundServerDeviceType::getDeviceNames (bool wantInputNames) const
{
    const juce::ScopedLock sl (lock);
    return shownNames (shown, wantInputNames, defaultName);
}

int SoundServerDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    // The default entry, when there is one, stands first in the list, hence index 0 for both
    // directions.
    return getDeviceNames (forInput).isEmpty() ? -1 : 0;
}

int SoundServerDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    auto* d = dynamic_cast<SoundServerDevice*> (device);
    if (d == nullptr)
        return -1;
    return getDeviceNames (asInput).indexOf (asInput ? d->inputEndpoint().shownName : d->outputEndpoint().shownName);
}

juce::AudioIODevice* SoundServerDeviceType::createDevice (const juce::String& outputDeviceName,
                                                          const juce::String& inputDeviceName)
{
    SoundServerDeviceList list;
    {
        const juce::ScopedLock sl (lock);
        list = shown;
    }
    // Fills one side of the device. An empty name means the side is unused and succeeds with
    // shownName left empty; a name no longer listed fails, and createDevice then returns null. For
    // the default entry serverName stays empty, so the stream follows the server's default, and
    // the endpoint found supplies just the channels and rate.
    auto resolve = [&] (const juce::String& wanted, bool input, SoundServerDevice::Endpoint& e) {
        if (wanted.isEmpty())
            return true;
        const SoundServerEndpoint* found = nullptr;
        if (isNameOf (wanted, defaultDeviceId))
        {
            found = list.defaultEndpoint (input);
            e.shownName = defaultName;
        }
        else if ((found = list.find (input, wanted)) != nullptr)
        {
            e.shownName = wanted;
            e.serverName = found->name;
        }
        if (found == nullptr)
            return false;
        // At most stereo is opened: an 8-channel sink gives 2, a mono microphone stays at 1.
        e.channels = juce::jmin (2, found->channels);
        e.sampleRate = found->sampleRate;
        return true;
    };
    SoundServerDevice::Endpoint out, in;
    if (! resolve (outputDeviceName, false, out) || ! resolve (inputDeviceName, true, in)
        || (out.shownName.isEmpty() && in.shownName.isEmpty()))
        return nullptr;
    return new SoundServerDevice (getTypeName(), out, in);
}

bool SoundServerDeviceType::isServerRunning() const
{
    const juce::ScopedLock sl (lock);
    return shown.serverRunning;
}

SoundServerDeviceList SoundServerDeviceType::currentList() const
{
    const juce::ScopedLock sl (lock);
    return shown;
}

void SoundServerDeviceType::publish (const SoundServerDeviceList& list)
{
    const juce::ScopedLock sl (lock);
    // The comparison leaves out the error text, so a server that stays away is published once and
    // not again at every failed attempt.
    if (list == latest)
        return;
    latest = list;
    triggerAsyncUpdate();
}

void SoundServerDeviceType::handleAsyncUpdate()
{
    bool changed;
    {
        const juce::ScopedLock sl (lock);
        // Only the names decide whether listeners are told. A new sample rate or another default
        // sink still reaches shown, and so the next createDevice, but without a notification.
        changed = shownNames (latest, true, defaultName) != shownNames (shown, true, defaultName)
                  || shownNames (latest, false, defaultName) != shownNames (shown, false, defaultName);
        shown = latest;
    }
    // The lock is released by now, so the watcher can go on publishing while listeners do their
    // work.
    if (changed)
        callDeviceChangeListeners();
}

void SoundServerDeviceType::run()
{
    while (! threadShouldExit())
    {
        struct Heard
        {
            // Starts as true so that the first pass below reads the lists without waiting for an
            // event.
            bool changed = true;
            std::atomic<int>* count;
        } heard { true, &serverChanges };
        bool& changed = heard.changed;
        // Declared after heard and therefore destroyed before it, so the subscription callback's
        // pointer stays valid as long as the connection exists.
        pulse::Connection c;
        SoundServerDeviceList list;
        // The count moves at each connection attempt, after subscribing and at a loss as well as
        // on events, since changes can go unheard around those moments.
        serverChanges.fetch_add (1);
        if (! c.connect (scanTimeoutMs, list.error))
        {
            publish (list);
            wait (1000);
            continue;
        }
        pa_context_set_subscribe_callback (c.context(), [] (pa_context*, pa_subscription_event_type_t, uint32_t, void* user) {
            auto& h = *static_cast<Heard*> (user);
            h.changed = true;
            h.count->fetch_add (1);
        }, &heard);
        c.wait (pa_context_subscribe (c.context(),
                                      (pa_subscription_mask_t) (PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE
                                                                | PA_SUBSCRIPTION_MASK_SERVER),
                                      nullptr, nullptr),
                scanTimeoutMs);
        // What was read before the subscription may have changed unheard.
        serverChanges.fetch_add (1);
        while (! threadShouldExit() && c.isReady())
        {
            if (changed)
            {
                // Cleared before the read, not after: an event that arrives while the lists are
                // being read sets it again and brings another read, where clearing it afterwards
                // would lose that change.
                changed = false;
                if (readSoundServerDevices (c, list, 2000))
                    publish (list);
            }
            if (! c.iterate (200))
                break;
        }
        serverChanges.fetch_add (1);
        if (! threadShouldExit())
        {
            // After a lost connection the empty list takes the old devices off display; the next
            // round connects again and publishes what it finds.
            publish ({});
            wait (200);
        }
    }
}

void installProgramAudioDeviceTypes (juce::AudioDeviceManager& manager)
{
    silenceJackMessages();
    // The open device belongs to one of the types removed below, so it is closed first.
    manager.closeAudioDevice();
    while (manager.getAvailableDeviceTypes().size() > 0)
        manager.removeAudioDeviceType (manager.getAvailableDeviceTypes().getLast());

    auto ours = std::make_unique<SoundServerDeviceType>();
    // Taken before the move, which leaves ours null.
    const auto ourName = ours->getTypeName();
    manager.addAudioDeviceType (std::move (ours));
    manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
    manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
    // A type has no names to show until it is scanned, and initialise below chooses by them. For
    // the sound server this scan also starts the watcher.
    for (auto* type : manager.getAvailableDeviceTypes())
        type->scanForDevices();

    // Makes the sound server the current type without opening anything: a fresh start then opens
    // its default devices, or the first other type with devices when no server answers.
    juce::XmlElement noDevice ("DEVICESETUP");
    noDevice.setAttribute ("deviceType", ourName);
    manager.initialise (0, 0, &noDevice, false);
}
} // namespace mirel::platform
