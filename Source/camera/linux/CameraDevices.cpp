/*
 * Keeps the process's camera list from a GStreamer device monitor running on its own queue thread,
 * and answers listing, lookup and removal notices from it. The first request for devices starts
 * the monitor; its job adds the initial devices, then applies added, removed and changed messages
 * from the bus. One mutex guards the list, the listeners and the current state, and a condition
 * variable wakes callers waiting for the list to settle. Each start gets a fresh state shared by
 * the job and its waiters, so a restart does not mix old and new devices. A separate atomic flag
 * remembers whether camera access was refused.
 */
#include "camera/linux/CameraDevices.h"
#include "camera/CameraLog.h"
#include "camera/linux/CaptureProblem.h"
#include "platform/GStreamer.h"
#include "platform/JobQueue.h"

#include <gst/gst.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace mrcam::lx
{
std::atomic<bool> cameraAccessDenied { false };

namespace
{
using Clock = std::chrono::steady_clock;
constexpr auto quietTime = std::chrono::milliseconds (100);
constexpr auto longestWait = std::chrono::milliseconds (1000);
constexpr auto startWait = std::chrono::milliseconds (5000);

// Gives an empty string for null properties, a missing field or a field that is not a string. The
// text is copied, so it stays valid after the structure is freed.
juce::String propertyText (const GstStructure* props, const char* key)
{
    if (props == nullptr)
        return {};
    const char* value = gst_structure_get_string (props, key);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

// The /dev/v4l/by-id/ link that resolves to the node, else the node.
juce::String stableV4l2Path (const juce::String& node)
{
    // Both sides are resolved before comparing, so a node that is itself a link still matches. The
    // by-id name describes the hardware, so the id can stay the same when the camera moves from
    // /dev/video0 to /dev/video2.
    const juce::File target = juce::File (node).getLinkedTarget();
    for (const auto& link : juce::File ("/dev/v4l/by-id").findChildFiles (juce::File::findFiles, false))
        if (link.getLinkedTarget() == target)
            return link.getFullPathName();
    return node;
}

CameraDevice describe (GstDevice* device)
{
    CameraDevice d;
    // The record owns a reference of its own. That also keeps the address from being reused while
    // the device is listed, which add, remove and replace rely on when they compare pointers.
    d.device = std::shared_ptr<GstDevice> (GST_DEVICE (gst_object_ref (device)), [] (GstDevice* p) { gst_object_unref (p); });
    if (gchar* name = gst_device_get_display_name (device))
    {
        d.name = juce::String::fromUTF8 (name);
        g_free (name);
    }
    GstStructure* props = gst_device_get_properties (device);
    // A provider whose type name does not say PipeWire is still recognised by having node.name
    // without device.path.
    const bool pipewire = juce::String (G_OBJECT_TYPE_NAME (device)).containsIgnoreCase ("PipeWire")
                          || (gst_structure_has_field (props, "node.name") && ! gst_structure_has_field (props, "device.path"));
    d.nodeName = propertyText (props, "node.name");
    if (pipewire)
    {
        const auto objectPath = propertyText (props, "object.path");
        d.id = "pipewire:" + (objectPath.isNotEmpty() ? objectPath : d.nodeName);
    }
    else if (const auto path = propertyText (props, "device.path"); path.isNotEmpty())
    {
        d.node = path;
        d.id = "v4l2:" + stableV4l2Path (path);
    }
    else
    {
        // With neither kind of path the display name serves as the id, without a prefix.
        d.id = d.name;
    }
    if (props != nullptr)
        gst_structure_free (props);
    return d;
}

// The one device monitor of the process: started on first use on its own thread, which drains
// its bus and keeps the current devices.
class Monitor
{
public:
    static Monitor& instance()
    {
        static Monitor monitor;
        return monitor;
    }

    // Starts the monitor when it is not running yet. Off the message thread, waits for the initial devices.
    std::vector<CameraDevice> devices (juce::String* error)
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (state == nullptr)
            startLocked();
        // Waiting releases the mutex, and a restart may reset the member meanwhile; this copy
        // keeps the state being waited on alive.
        auto s = state;
        if (! onMessageThread())
        {
            for (;;)
            {
                // A failure stays in the state, so later calls report it at once until a restart
                // drops that state.
                if (s->settled || s->failure.isNotEmpty())
                    break;
                if (! s->running)
                {
                    // GStreamer's first initialisation reads its plug-in registry; the quiet time
                    // counts from the monitor's start.
                    if (Clock::now() >= s->posted + startWait)
                        break;
                    changed.wait_until (lock, s->posted + startWait);
                    continue;
                }
                // Each new device extends the quiet time, up to the cap. With devices at 30 and 90
                // ms after the start the list settles at 190 ms; with one every 80 ms it settles
                // at 1000 ms.
                const auto deadline = std::min (s->lastAdded + quietTime, s->started + longestWait);
                if (Clock::now() >= deadline)
                {
                    s->settled = true;
                    break;
                }
                // A wake-up may mean a new device or nothing at all, so the loop works out the
                // deadline again.
                changed.wait_until (lock, deadline);
            }
        }
        if (error != nullptr)
            *error = s->failure;
        return s->devices;
    }

    // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove a
    // newer listener.
    int addListener (std::function<void (const CameraDevice&)> f)
    {
        std::lock_guard<std::mutex> lock (mutex);
        listeners[++lastToken] = std::move (f);
        return lastToken;
    }

    void removeListener (int token)
    {
        std::lock_guard<std::mutex> lock (mutex);
        listeners.erase (token);
    }

    // GStreamer keeps one provider per kind for the process, which every monitor shares: only a
    // stopped monitor lets the next one connect afresh (to another PipeWire server).
    void restart() { end (true); }

    // At exit the monitor is left running: stopping PipeWire's provider while it handles a change
    // can corrupt the heap (GStreamer 1.22 with PipeWire 0.3.65), and the process ends anyway.
    ~Monitor() { end (false); }

private:
    // One run of the monitor. The job reads stopMonitor without the mutex, hence the atomic; the
    // fields that change after construction are otherwise guarded by it.
    struct State
    {
        std::atomic<bool> stopMonitor { true };
        Clock::time_point posted = Clock::now();
        bool running = false; // the monitor has started
        Clock::time_point started = posted;
        Clock::time_point lastAdded = started;
        bool settled = false;
        juce::String failure;
        std::vector<CameraDevice> devices;
    };

    // Detaches queue and state under the mutex, so the next devices call starts afresh. The
    // shutdown must come after the unlock, because the job takes the same mutex in add, remove and
    // replace. stopMonitor is set first, since run reads it on leaving its loop.
    void end (bool stopMonitor)
    {
        std::unique_ptr<mirel::platform::JobQueue> old;
        {
            std::lock_guard<std::mutex> lock (mutex);
            old = std::move (queue);
            if (state != nullptr)
                state->stopMonitor = stopMonitor;
            state.reset();
        }
        if (old != nullptr)
            old->shutdown (2000);
    }

    // Does not create a message manager just to ask. Without one the caller counts as off the
    // message thread and may wait.
    static bool onMessageThread()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        return mm != nullptr && mm->isThisTheMessageThread();
    }

    // The caller holds the mutex, so state and queue appear together.
    void startLocked()
    {
        state = std::make_shared<State>();
        queue = std::make_unique<mirel::platform::JobQueue> ("Camera devices", 1);
        auto s = state;
        queue->post ([this, s] (mirel::platform::JobQueue::Control& control) { run (s, control); });
    }

    // Call without the mutex held: it is taken here and is not recursive. Waiters see the failure
    // and stop waiting.
    void fail (const std::shared_ptr<State>& s, const juce::String& text)
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            s->failure = text;
        }
        changed.notify_all();
        cameraLog ("Mirel Camera: cannot list the cameras: " + text);
    }

    void add (const std::shared_ptr<State>& s, GstDevice* device)
    {
        // Built before locking, because describe may search a directory and resolve links.
        auto d = describe (device);
        {
            std::lock_guard<std::mutex> lock (mutex);
            // A camera can come both in the initial list and as an added message. The second is
            // dropped before lastAdded moves, so it does not prolong the wait.
            for (const auto& known : s->devices)
                if (known.device.get() == device)
                    return;
            s->devices.push_back (std::move (d));
            s->lastAdded = Clock::now();
        }
        changed.notify_all();
    }

    void remove (const std::shared_ptr<State>& s, GstDevice* device)
    {
        std::optional<CameraDevice> gone;
        // The listeners are copied under the mutex and called after its release, so one may add or
        // remove listeners without a deadlock.
        std::vector<std::function<void (const CameraDevice&)>> toTell;
        {
            std::lock_guard<std::mutex> lock (mutex);
            for (auto it = s->devices.begin(); it != s->devices.end(); ++it)
                if (it->device.get() == device)
                {
                    gone = *it;
                    s->devices.erase (it);
                    break;
                }
            if (gone)
                for (auto& [token, f] : listeners)
                    toTell.push_back (f);
        }
        changed.notify_all();
        if (gone)
            for (auto& f : toTell)
                f (*gone);
    }

    void run (std::shared_ptr<State> s, mirel::platform::JobQueue::Control& control)
    {
        if (const auto gst = mirel::platform::ensureGStreamer(); gst.isNotEmpty())
            return fail (s, gst);
        GstDeviceMonitor* monitor = gst_device_monitor_new();
        // Null caps accept video sources of any format.
        gst_device_monitor_add_filter (monitor, "Video/Source", nullptr);
        GstBus* bus = gst_device_monitor_get_bus (monitor);
        if (! gst_device_monitor_start (monitor))
        {
            gst_object_unref (bus);
            gst_object_unref (monitor);
            return fail (s, "the device monitor did not start");
        }
        {
            std::lock_guard<std::mutex> lock (mutex);
            s->running = true;
            // The quiet time starts here even with no camera, so an empty list settles after 100
            // ms.
            s->started = s->lastAdded = Clock::now();
        }
        changed.notify_all();
        if (GList* initial = gst_device_monitor_get_devices (monitor))
        {
            for (GList* i = initial; i != nullptr; i = i->next)
                add (s, GST_DEVICE (i->data));
            // Drops the references that came with the list; the stored records hold their own.
            g_list_free_full (initial, gst_object_unref);
        }
        while (! control.cancelled.load())
        {
            // The timeout lets the loop notice a cancel within about 50 ms when the bus is silent.
            GstMessage* msg = gst_bus_timed_pop (bus, 50 * GST_MSECOND);
            if (msg == nullptr)
                continue;
            GstDevice* device = nullptr;
            GstDevice* changedDevice = nullptr;
            switch (GST_MESSAGE_TYPE (msg))
            {
                case GST_MESSAGE_DEVICE_ADDED:
                    gst_message_parse_device_added (msg, &device);
                    add (s, device);
                    break;
                case GST_MESSAGE_DEVICE_REMOVED:
                    gst_message_parse_device_removed (msg, &device);
                    remove (s, device);
                    break;
                case GST_MESSAGE_DEVICE_CHANGED:
                    // The first output is the device as it is now, the second the one it replaces,
                    // so replace takes them in reverse order.
                    gst_message_parse_device_changed (msg, &device, &changedDevice);
                    replace (s, changedDevice, device);
                    break;
                default: break;
            }
            // The parse calls hand out references, which are released here after add, remove or
            // replace has used the device.
            if (device != nullptr)
                gst_object_unref (device);
            if (changedDevice != nullptr)
                gst_object_unref (changedDevice);
            gst_message_unref (msg);
        }
        gst_object_unref (bus);
        if (! s->stopMonitor)
            return; // left running (kept by the provider), see ~Monitor
        gst_device_monitor_stop (monitor);
        gst_object_unref (monitor);
    }

    // Swaps the record in place, so the camera keeps its position. Listeners are not told and
    // lastAdded does not move; an unknown old device changes nothing.
    void replace (const std::shared_ptr<State>& s, GstDevice* old, GstDevice* now)
    {
        auto d = describe (now);
        {
            std::lock_guard<std::mutex> lock (mutex);
            for (auto& known : s->devices)
                if (known.device.get() == old)
                {
                    known = std::move (d);
                    break;
                }
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<State> state;
    std::unique_ptr<mirel::platform::JobQueue> queue;
    std::map<int, std::function<void (const CameraDevice&)>> listeners;
    int lastToken = 0;
};
} // namespace

bool isHiddenCamera (const juce::String& name, const juce::String& nodeName)
{
    // " mirel camera 2" is hidden by its name, while the node name must match exactly, including
    // case.
    return name.trim().startsWithIgnoreCase ("Mirel Camera") || nodeName == "mirel-camera";
}

std::vector<CameraDevice> enumerateCameraDevices (juce::String* error)
{
    std::vector<CameraDevice> visible;
    // The devices come as a copy, so moving them out leaves the monitor's own list intact.
    for (auto& d : Monitor::instance().devices (error))
        if (! isHiddenCamera (d.name, d.nodeName))
            visible.push_back (std::move (d));
    return visible;
}

std::optional<CameraDevice> findCameraDevice (const std::vector<CameraDevice>& devices, const juce::String& id,
                                              const juce::String& name)
{
    if (devices.empty())
        return std::nullopt;
    if (id.isEmpty())
        return devices.front();
    // All ids are tried before any name, so a namesake earlier in the list cannot win over the
    // right id. Among cameras with equal names the first wins, and an unknown id with no name
    // match gives none, not the first camera.
    for (const auto& d : devices)
        if (d.id.equalsIgnoreCase (id))
            return d;
    if (name.isNotEmpty())
        for (const auto& d : devices)
            if (d.name == name)
                return d;
    return std::nullopt;
}

std::vector<CameraInfo> listCameras()
{
    std::vector<CameraInfo> list;
    for (const auto& d : enumerateCameraDevices())
        list.push_back ({ d.id, d.name });
    return list;
}

int addCameraRemovedListener (std::function<void (const CameraDevice&)> listener)
{
    return Monitor::instance().addListener (std::move (listener));
}

void removeCameraRemovedListener (int token) { Monitor::instance().removeListener (token); }

void restartCameraMonitor() { Monitor::instance().restart(); }

// Other outcomes leave the flag as it was: after a refusal, an open that fails for another reason
// still reports blocked.
void noteCameraOpenResult (CaptureProblem result)
{
    if (result == CaptureProblem::blockedByPrivacy)
        cameraAccessDenied = true;
    else if (result == CaptureProblem::none)
        cameraAccessDenied = false;
}

int isCameraBlockedByPrivacy() { return cameraAccessDenied.load() ? 1 : 0; }

void openCameraPrivacySettings (std::function<void (bool granted)> completion)
{
    cameraAccessDenied = false;
    // The completion runs later, even for a caller on the message thread, and the flag is read at
    // that point. An open refused in between therefore gives granted = false.
    juce::MessageManager::callAsync ([completion = std::move (completion)] {
        if (completion)
            completion (isCameraBlockedByPrivacy() == 0);
    });
}
} // namespace mrcam::lx
