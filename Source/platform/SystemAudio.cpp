/*
 * Queries and changes the desktop's sound server through libpulse's asynchronous API, and looks up
 * running processes in /proc. A sound-server request runs synchronously on the calling thread: it
 * opens a short-lived Connection, starts an operation, and turns that connection's own loop until
 * the reply callback has filled a local struct or the time is up. Time spent connecting counts
 * against the caller's timeout. Connecting attempts take turns across the process through one
 * shared flag. Failures come back as an empty, false or -1 result, with the reason written to the
 * caller's optional error string.
 */
#include "platform/SystemAudio.h"
#include "platform/SystemAudioPulse.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace mirel::platform
{
namespace pulse
{
namespace
{
// The shared state behind ConnectingTurn. Ownership is the flag, not the mutex: the mutex is held
// just long enough to test or change the flag, so a waiting thread can give up when its time runs
// out.
struct Turn
{
    std::mutex mutex;
    std::condition_variable released;
    bool taken = false;
};

Turn& theTurn()
{
    // A function-local static is created once, on first use, even when several threads arrive
    // together, so they all contend for the same flag.
    static Turn turn;
    return turn;
}
} // namespace

// Check held() afterwards: when the wait times out the constructor returns normally, without the
// turn.
ConnectingTurn::ConnectingTurn (int timeoutMs)
{
    auto& turn = theTurn();
    std::unique_lock<std::mutex> lock (turn.mutex);
    // The predicate is tested before any waiting, so a timeout of 0 still takes a free turn, and a
    // spurious wake-up does not hand out a taken one.
    if (turn.released.wait_for (lock, std::chrono::milliseconds (juce::jmax (0, timeoutMs)), [&turn] { return ! turn.taken; }))
    {
        turn.taken = true;
        isHeld = true;
    }
}

// May be called more than once: isHeld is cleared on the first call, so a later one cannot free a
// turn that another thread has taken since.
void ConnectingTurn::release() noexcept
{
    if (! isHeld)
        return;
    isHeld = false;
    auto& turn = theTurn();
    {
        std::lock_guard<std::mutex> lock (turn.mutex);
        turn.taken = false;
    }
    // Notified after the mutex is unlocked, so the woken thread does not immediately block on it.
    // One waiter is enough, since just one can take the turn.
    turn.released.notify_one();
}

Connection::Connection() = default;

// The order matters. The callbacks are removed first, because disconnecting changes the context's
// state and would otherwise call into an object that is being destroyed. The context goes before
// the loop, because it was built on the loop's API.
Connection::~Connection()
{
    if (ctx != nullptr)
    {
        pa_context_set_state_callback (ctx, nullptr, nullptr);
        pa_context_set_subscribe_callback (ctx, nullptr, nullptr);
        pa_context_disconnect (ctx);
        pa_context_unref (ctx);
    }
    if (loop != nullptr)
        pa_mainloop_free (loop);
}

// Makes one attempt. If it fails after the context was created, ctx stays set until the
// destructor, so another attempt needs a new Connection.
bool Connection::connect (int timeoutMs, juce::String& error)
{
    jassert (ctx == nullptr);
    // Taken before waiting for the turn, so that queueing behind other connections uses up the
    // same budget as the handshake.
    const double deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMs);
    ConnectingTurn turn (timeoutMs);
    if (! turn.held())
    {
        error = juce::String ("Sound server did not answer within ") + juce::String (timeoutMs) + " ms";
        return false;
    }
    loop = pa_mainloop_new();
    if (loop == nullptr)
    {
        error = "Could not create the sound-server loop";
        return false;
    }
    ctx = pa_context_new (pa_mainloop_get_api (loop), "Mirel Studio");
    if (ctx == nullptr)
    {
        error = "Could not create a sound-server context";
        return false;
    }
    // PA_CONTEXT_NOAUTOSPAWN keeps a mere query from starting a server on a desktop where none is
    // running; the attempt fails instead.
    if (pa_context_connect (ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    {
        error = "Sound server not reachable: " + errorText();
        return false;
    }
    // With a timeout of 1000 ms and 300 ms spent waiting for the turn, 700 ms are left for the
    // handshake.
    const int left = juce::jmax (0, (int) (deadline - juce::Time::getMillisecondCounterHiRes()));
    if (runUntil ([this] { return pa_context_get_state (ctx) == PA_CONTEXT_READY; }, left))
        return true;

    // A context that is still good was merely slow, so this is a timeout. Otherwise the connection
    // itself failed and the context's error number tells why.
    error = PA_CONTEXT_IS_GOOD (pa_context_get_state (ctx))
                ? juce::String ("Sound server did not answer within ") + juce::String (timeoutMs) + " ms"
                : "Sound server not reachable: " + errorText();
    return false;
}

bool Connection::isReady() const
{
    return ctx != nullptr && pa_context_get_state (ctx) == PA_CONTEXT_READY;
}

juce::String Connection::errorText() const
{
    return ctx != nullptr ? juce::String (pa_strerror (pa_context_errno (ctx))) : juce::String ("no connection");
}

// One round of the loop, waiting up to timeoutMs for something to happen. True means that the loop
// still works, not that anything arrived; a round that times out is also true.
bool Connection::iterate (int timeoutMs)
{
    if (loop == nullptr)
        return false;
    // The loop takes microseconds. The cap of 60000 ms gives 60,000,000, which fits an int; an
    // uncapped 3,000,000 ms would overflow. The lower limit matters too, since a negative timeout
    // would make the poll wait without end.
    if (pa_mainloop_prepare (loop, juce::jlimit (0, 60000, timeoutMs) * 1000) < 0)
        return false;
    if (pa_mainloop_poll (loop) < 0)
        return false;
    return pa_mainloop_dispatch (loop) >= 0;
}

// Handles waiting events without blocking and reports whether the connection is still usable. A
// context that is still connecting counts as good; isReady() is the stricter test.
bool Connection::pump()
{
    if (loop == nullptr)
        return false;
    // Handle everything that is already there, a bounded number of rounds.
    for (int i = 0; i < 64; ++i)
    {
        // The zero asks for no blocking. The limit on rounds keeps a steady stream of events from
        // holding the caller here.
        const int n = pa_mainloop_iterate (loop, 0, nullptr);
        if (n < 0)
            return false;
        if (n == 0)
            break;
    }
    return ctx != nullptr && PA_CONTEXT_IS_GOOD (pa_context_get_state (ctx));
}

// Turns the loop until done() holds, the connection is lost or the time is up. done() is tested
// first, so a timeout of 0 succeeds if the condition already holds, and a result that arrived just
// before the connection broke still counts.
bool Connection::runUntil (const std::function<bool()>& done, int timeoutMs)
{
    const double deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMs);
    for (;;)
    {
        if (done())
            return true;
        if (ctx == nullptr || ! PA_CONTEXT_IS_GOOD (pa_context_get_state (ctx)))
            return false;
        const double left = deadline - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0)
            return false;
        // Rounded up and at least 1 ms: with 0.4 ms left, a wait of 0 would spin through the loop
        // instead of sleeping. If the round fails, done() gets a last look, as callbacks may have
        // run before the failure.
        if (! iterate (juce::jmax (1, (int) std::ceil (left))))
            return done();
    }
}

// Takes over the caller's reference to op and releases it on every path. A null op, which libpulse
// returns when a request could not be started, counts as a failure. True means that the exchange
// completed; whether the server accepted the request is for the callback's data to tell.
bool Connection::wait (pa_operation* op, int timeoutMs)
{
    if (op == nullptr)
        return false;
    const bool finished = runUntil ([op] { return pa_operation_get_state (op) != PA_OPERATION_RUNNING; }, timeoutMs);
    // The callbacks write to structs on the caller's stack, so a late reply must not reach them
    // once the caller has given up.
    if (! finished)
        pa_operation_cancel (op);
    // Leaving the running state is not enough: an operation also leaves it by being cancelled, for
    // instance when the connection is lost.
    const bool ok = finished && pa_operation_get_state (op) == PA_OPERATION_DONE;
    pa_operation_unref (op);
    return ok;
}

// The text belongs to the property list and is copied into the returned string. A missing key and
// an empty value both give an empty string.
juce::String readProp (const pa_proplist* props, const char* key)
{
    if (props == nullptr)
        return {};
    const char* v = pa_proplist_gets (props, key);
    return v != nullptr ? juce::String::fromUTF8 (v) : juce::String();
}
} // namespace pulse

namespace
{
// Connects, and fills `error` with the reason when that fails.
bool open (pulse::Connection& c, int timeoutMs, juce::String* error)
{
    juce::String why;
    if (c.connect (timeoutMs, why))
        return true;
    if (error != nullptr)
        *error = why;
    return false;
}

void fail (juce::String* error, const juce::String& text)
{
    if (error != nullptr)
        *error = text;
}

// One time budget shared by the steps of a request. Started at 1000 ms, with 400 ms used by
// connecting, it leaves 600 ms for what follows. left() stops at 0, so a late step gets no time
// rather than a negative one.
struct Deadline
{
    explicit Deadline (int ms) : end (juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, ms)) {}
    int left() const { return juce::jmax (0, (int) (end - juce::Time::getMillisecondCounterHiRes())); }
    double end;
};

// Appends the server's sinks to out, in index order. The caller's vector should start empty, since
// the sort covers all of it.
bool readSinks (pulse::Connection& c, std::vector<PlaybackDevice>& out, int timeoutMs)
{
    struct Ctx
    {
        std::vector<PlaybackDevice>* out;
        bool finished = false;
    } state { &out };

    // Called once for each sink and then once more with eol set and no info, which is why that
    // case is tested before info is read. The lambda captures nothing, as a C callback must, and
    // gets its state through user.
    auto cb = [] (pa_context*, const pa_sink_info* info, int eol, void* user)
    {
        auto& s = *static_cast<Ctx*> (user);
        if (eol != 0 || info == nullptr)
        {
            s.finished = true;
            return;
        }
        PlaybackDevice d;
        // The strings in info are valid just during this call, so they are copied.
        d.id = juce::String::fromUTF8 (info->name != nullptr ? info->name : "");
        d.name = juce::String::fromUTF8 (info->description != nullptr ? info->description : "");
        d.formFactor = pulse::readProp (info->proplist, PA_PROP_DEVICE_FORM_FACTOR);
        d.monitorSource = juce::String::fromUTF8 (info->monitor_source_name != nullptr ? info->monitor_source_name : "");
        d.index = info->index;
        d.ownerModule = info->owner_module;
        d.sampleRate = (double) info->sample_spec.rate;
        d.channels = (int) info->sample_spec.channels;
        s.out->push_back (std::move (d));
    };
    if (! c.wait (pa_context_get_sink_info_list (c.context(), cb, &state), timeoutMs) || ! state.finished)
        return false;
    std::stable_sort (out.begin(), out.end(), [] (auto& a, auto& b) { return a.index < b.index; });
    return true;
}

// Needs three lists in this order: sinks and clients first, because the stream callback looks up
// device names and process ids in them. They share one deadline.
bool readStreams (pulse::Connection& c, std::vector<ApplicationStream>& out, const juce::String& deviceId, int timeoutMs)
{
    const Deadline deadline (timeoutMs);
    std::vector<PlaybackDevice> sinks;
    if (! readSinks (c, sinks, deadline.left()))
        return false;

    // Process ids by client, for streams that do not carry their own.
    struct Clients
    {
        std::vector<std::pair<uint32_t, int>> pids;
        bool finished = false;
    } clients;
    auto clientCb = [] (pa_context*, const pa_client_info* info, int eol, void* user)
    {
        auto& s = *static_cast<Clients*> (user);
        if (eol != 0 || info == nullptr)
        {
            s.finished = true;
            return;
        }
        // A client without the property is stored with process id 0, the same value that marks an
        // unknown process below.
        s.pids.emplace_back (info->index, pulse::readProp (info->proplist, PA_PROP_APPLICATION_PROCESS_ID).getIntValue());
    };
    if (! c.wait (pa_context_get_client_info_list (c.context(), clientCb, &clients), deadline.left()))
        return false;

    struct Inputs
    {
        std::vector<ApplicationStream>* out;
        const std::vector<PlaybackDevice>* sinks;
        const Clients* clients;
        bool finished = false;
    } state { &out, &sinks, &clients };

    auto cb = [] (pa_context*, const pa_sink_input_info* info, int eol, void* user)
    {
        auto& s = *static_cast<Inputs*> (user);
        if (eol != 0 || info == nullptr)
        {
            s.finished = true;
            return;
        }
        ApplicationStream a;
        a.index = info->index;
        a.applicationName = pulse::readProp (info->proplist, PA_PROP_APPLICATION_NAME);
        a.processId = pulse::readProp (info->proplist, PA_PROP_APPLICATION_PROCESS_ID).getIntValue();
        // The stream's own process id wins. Without one, a stream of client 12 gets 4021 if the
        // client list holds the pair 12, 4021; with no such client it stays 0.
        if (a.processId == 0)
            for (auto& [client, pid] : s.clients->pids)
                if (client == info->client)
                    a.processId = pid;
        // The server names the sink by index, while callers use its id. If the sink is not in the
        // list read earlier, deviceId stays empty.
        for (auto& sink : *s.sinks)
            if (sink.index == info->sink)
                a.deviceId = sink.id;
        // The channels are averaged into one value, then turned from the server's cubic scale into
        // a linear gain: PA_VOLUME_NORM gives 1.0 and half of it gives 0.125.
        a.volume = (float) pa_sw_volume_to_linear (pa_cvolume_avg (&info->volume));
        a.muted = info->mute != 0;
        s.out->push_back (std::move (a));
    };
    if (! c.wait (pa_context_get_sink_input_info_list (c.context(), cb, &state), deadline.left()) || ! state.finished)
        return false;

    // An empty deviceId means no filter, which also keeps streams whose sink was not found.
    if (deviceId.isNotEmpty())
        out.erase (std::remove_if (out.begin(), out.end(), [&] (auto& a) { return a.deviceId != deviceId; }), out.end());
    std::stable_sort (out.begin(), out.end(), [] (auto& a, auto& b) { return a.index < b.index; });
    return true;
}

// Expects user to point to an int that starts at 0, so that a reply that never comes reads as a
// failure.
void successCallback (pa_context*, int success, void* user)
{
    *static_cast<int*> (user) = success;
}
} // namespace

bool isSystemAudioAvailable (int timeoutMs, juce::String* error)
{
    pulse::Connection c;
    return open (c, timeoutMs, error);
}

// An empty result can mean either no devices or a failure. The error string tells them apart if it
// was empty before the call, as it is written to on failure alone.
std::vector<PlaybackDevice> listPlaybackDevices (int timeoutMs, juce::String* error)
{
    const Deadline deadline (timeoutMs);
    pulse::Connection c;
    if (! open (c, timeoutMs, error))
        return {};
    std::vector<PlaybackDevice> out;
    if (! readSinks (c, out, deadline.left()))
    {
        fail (error, "Could not list the playback devices: " + c.errorText());
        return {};
    }
    return out;
}

juce::String getSourceDescription (const juce::String& sourceName, int timeoutMs, juce::String* error)
{
    if (sourceName.isEmpty())
        return {};
    const Deadline deadline (timeoutMs);
    pulse::Connection c;
    if (! open (c, deadline.left(), error))
        return {};
    struct Ctx
    {
        juce::String description;
        bool finished = false;
    } state;
    auto cb = [] (pa_context*, const pa_source_info* info, int eol, void* user)
    {
        auto& s = *static_cast<Ctx*> (user);
        if (eol != 0 || info == nullptr)
        {
            s.finished = true;
            return;
        }
        s.description = juce::String::fromUTF8 (info->description != nullptr ? info->description : "");
    };
    if (! c.wait (pa_context_get_source_info_by_name (c.context(), sourceName.toRawUTF8(), cb, &state), deadline.left()))
    {
        fail (error, "Could not read the source: " + c.errorText());
        return {};
    }
    return state.description;
}

// Matches the friendly name, not the id, ignoring spaces at the ends but not case. If devices at
// index 3 and 7 share a name, the one at 3 is returned, since the list is sorted by index. result
// is left alone on failure.
bool findPlaybackDeviceByName (const juce::String& name, PlaybackDevice& result, int timeoutMs, juce::String* error)
{
    const auto wanted = name.trim();
    if (wanted.isEmpty())
    {
        fail (error, "No device name given");
        return false;
    }
    // Collected separately so that a list that could not be read is not reported as a device that
    // was not found.
    juce::String why;
    for (auto& d : listPlaybackDevices (timeoutMs, &why))
        if (d.name.trim() == wanted)
        {
            result = d;
            return true;
        }
    fail (error, why.isNotEmpty() ? why : "Device not found: " + wanted);
    return false;
}

namespace
{
struct ServerInfo
{
    juce::String defaultSink, name;
    bool finished = false;
};

// Fills info in one round trip; what completes the error text. The server-info callback comes
// once, without the end marker that the list callbacks get.
bool readServerInfo (ServerInfo& info, int timeoutMs, juce::String* error, const char* what)
{
    const Deadline deadline (timeoutMs);
    pulse::Connection c;
    if (! open (c, timeoutMs, error))
        return false;
    auto cb = [] (pa_context*, const pa_server_info* i, void* user)
    {
        auto& s = *static_cast<ServerInfo*> (user);
        if (i != nullptr && i->default_sink_name != nullptr)
            s.defaultSink = juce::String::fromUTF8 (i->default_sink_name);
        // Joined as name, space, version; trim() removes the space left over when there is no
        // version.
        if (i != nullptr && i->server_name != nullptr)
            s.name = (juce::String::fromUTF8 (i->server_name) + " "
                      + (i->server_version != nullptr ? juce::String::fromUTF8 (i->server_version) : juce::String()))
                         .trim();
        s.finished = true;
    };
    if (! c.wait (pa_context_get_server_info (c.context(), cb, &info), deadline.left()) || ! info.finished)
    {
        fail (error, juce::String ("Could not read ") + what + ": " + c.errorText());
        return false;
    }
    return true;
}
} // namespace

juce::String getDefaultPlaybackDeviceId (int timeoutMs, juce::String* error)
{
    ServerInfo info;
    return readServerInfo (info, timeoutMs, error, "the default playback device") ? info.defaultSink : juce::String();
}

juce::String getSoundServerName (int timeoutMs, juce::String* error)
{
    ServerInfo info;
    return readServerInfo (info, timeoutMs, error, "the sound server's name") ? info.name : juce::String();
}

// One server call on a named device that reports success; failText leads the error text.
template <typename Start>
bool runOnDevice (const juce::String& deviceId, int timeoutMs, juce::String* error, const juce::String& failText,
                  Start start)
{
    // Trimming is for this test alone; the id goes to the server as given.
    if (deviceId.trim().isEmpty())
    {
        fail (error, "No device given");
        return false;
    }
    const Deadline deadline (timeoutMs);
    pulse::Connection c;
    if (! open (c, timeoutMs, error))
        return false;
    int success = 0;
    // start receives the connected context and returns the operation, which wait() releases. done
    // tells that the server replied, success that it agreed, and both are needed.
    const bool done = c.wait (start (c.context(), &success), deadline.left());
    if (done && success != 0)
        return true;
    fail (error, failText + ": " + c.errorText());
    return false;
}

bool setDefaultPlaybackDevice (const juce::String& deviceId, int timeoutMs, juce::String* error)
{
    return runOnDevice (deviceId, timeoutMs, error, "Could not make " + deviceId + " the default playback device",
                        [&] (pa_context* context, int* success) {
                            // Capturing by reference works because runOnDevice() does not return
                            // before the operation has finished or been cancelled.
                            return pa_context_set_default_sink (context, deviceId.toRawUTF8(), successCallback, success);
                        });
}

std::vector<ApplicationStream> listApplicationStreams (const juce::String& deviceId, int timeoutMs, juce::String* error)
{
    const Deadline deadline (timeoutMs);
    pulse::Connection c;
    if (! open (c, timeoutMs, error))
        return {};
    std::vector<ApplicationStream> out;
    if (! readStreams (c, out, deviceId, deadline.left()))
    {
        fail (error, "Could not list the application streams: " + c.errorText());
        return {};
    }
    return out;
}

// Sets one level on all of the stream's channels, so differences between them are lost. The
// channel count has to be read from the server first, because the volume is sent as one value per
// channel.
bool setApplicationStreamVolume (uint32_t streamIndex, float volume, bool muted, int timeoutMs, juce::String* error)
{
    // Rejected here because limiting the range does not turn NaN into a usable number.
    if (! std::isfinite (volume))
    {
        fail (error, "Invalid volume");
        return false;
    }
    const Deadline deadline (timeoutMs);
    pulse::Connection c;
    if (! open (c, timeoutMs, error))
        return false;

    struct Channels
    {
        int count = 0;
        bool finished = false;
    } channels;
    auto infoCb = [] (pa_context*, const pa_sink_input_info* info, int eol, void* user)
    {
        auto& s = *static_cast<Channels*> (user);
        if (eol != 0 || info == nullptr)
        {
            s.finished = true;
            return;
        }
        s.count = info->volume.channels;
    };
    if (! c.wait (pa_context_get_sink_input_info (c.context(), streamIndex, infoCb, &channels), deadline.left())
        || channels.count <= 0)
    {
        fail (error, "No application stream " + juce::String (streamIndex));
        return false;
    }

    pa_cvolume cv;
    // Linear gain is limited to 0 to 4, so 5.0 is sent as 4.0, and then converted to the server's
    // scale, the reverse of what readStreams() does.
    pa_cvolume_set (&cv, (unsigned) channels.count, pa_sw_volume_from_linear (juce::jlimit (0.0, 4.0, (double) volume)));
    int volumeOk = 0, muteOk = 0;
    // The two requests are separate, and mute is tried even if the volume failed. A false result
    // can therefore leave one of them applied.
    c.wait (pa_context_set_sink_input_volume (c.context(), streamIndex, &cv, successCallback, &volumeOk), deadline.left());
    c.wait (pa_context_set_sink_input_mute (c.context(), streamIndex, muted ? 1 : 0, successCallback, &muteOk), deadline.left());
    if (volumeOk != 0 && muteOk != 0)
        return true;
    fail (error, "Could not set the volume of application stream " + juce::String (streamIndex) + ": " + c.errorText());
    return false;
}

bool moveApplicationStream (uint32_t streamIndex, const juce::String& deviceId, int timeoutMs, juce::String* error)
{
    return runOnDevice (deviceId, timeoutMs, error,
                        "Could not move application stream " + juce::String (streamIndex) + " to " + deviceId,
                        [&] (pa_context* context, int* success) {
                            return pa_context_move_sink_input_by_name (context, streamIndex, deviceId.toRawUTF8(),
                                                                       successCallback, success);
                        });
}

// Returns the index of the loaded module, which removeModule() takes to remove the sink again, or
// -1 on failure.
int addNullSink (const juce::String& name, const juce::String& description, int timeoutMs, juce::String* error)
{
    // The name and description go into the module's argument text: only plain characters.
    const auto plain = [] (const juce::String& s, const char* allowed)
    { return s.isNotEmpty() && s.containsOnly (allowed); };
    // Spaces and brackets are allowed in the description alone, because it stands inside quotes; a
    // space in the name would end the sink_name argument. Quotes, backslashes and equals signs are
    // in neither set, so the text cannot break out of its place.
    if (! plain (name, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-")
        || ! plain (description, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.- ()"))
    {
        fail (error, "Invalid sink name or description");
        return -1;
    }
    const Deadline deadline (timeoutMs);
    pulse::Connection c;
    if (! open (c, timeoutMs, error))
        return -1;
    // For the name rec and the description My Sink this ends in
    // sink_properties='device.description="My Sink"': the outer quotes hold the property list
    // together, the inner ones the value.
    const auto args = "sink_name=" + name + " rate=48000 channels=2 format=float32le sink_properties='device.description=\""
                      + description + "\"'";
    struct Loaded
    {
        // Starts as invalid, so a load that brings no reply is treated like one the server
        // refused.
        uint32_t index = PA_INVALID_INDEX;
    } loaded;
    auto loadedCb = [] (pa_context*, uint32_t index, void* user) { static_cast<Loaded*> (user)->index = index; };
    if (! c.wait (pa_context_load_module (c.context(), "module-null-sink", args.toRawUTF8(), loadedCb, &loaded),
                  deadline.left())
        || loaded.index == PA_INVALID_INDEX)
    {
        fail (error, "Could not add the sink " + name + ": " + c.errorText());
        return -1;
    }
    return (int) loaded.index;
}

bool removeModule (uint32_t moduleIndex, int timeoutMs, juce::String* error)
{
    const Deadline deadline (timeoutMs);
    pulse::Connection c;
    if (! open (c, timeoutMs, error))
        return false;
    int success = 0;
    if (c.wait (pa_context_unload_module (c.context(), moduleIndex, successCallback, &success), deadline.left())
        && success != 0)
        return true;
    fail (error, "Could not remove module " + juce::String (moduleIndex) + ": " + c.errorText());
    return false;
}

// Lists the ids of the sinks that the process is playing to. A processId of 0 or less means this
// program itself.
juce::StringArray devicesCarryingProcess (int processId, int timeoutMs, juce::String* error)
{
    const int pid = processId > 0 ? processId : (int) ::getpid();
    const Deadline deadline (timeoutMs);
    pulse::Connection c;
    if (! open (c, timeoutMs, error))
        return {};
    std::vector<PlaybackDevice> sinks;
    std::vector<ApplicationStream> streams;
    if (! readSinks (c, sinks, deadline.left()) || ! readStreams (c, streams, {}, deadline.left()))
    {
        fail (error, "Could not list the application streams: " + c.errorText());
        return {};
    }
    juce::StringArray result;
    // Going through the sinks outside and the streams inside keeps the result in sink order. One
    // matching stream settles a sink, hence the break.
    for (auto& sink : sinks)
        for (auto& s : streams)
            if (s.processId == pid && s.deviceId == sink.id)
            {
                result.addIfNotAlreadyThere (sink.id);
                break;
            }
    return result;
}

// The 0 selects this program's own process. False also covers a server that could not be asked, so
// it does not prove that the device is unused.
bool isOwnOutputDevice (const juce::String& deviceId, int timeoutMs)
{
    return deviceId.isNotEmpty() && devicesCarryingProcess (0, timeoutMs).contains (deviceId);
}

namespace
{
// /proc files report a size of 0, so they are read until the end rather than by size, or until
// the character after which nothing is used has come.
std::string readSmallFile (int dir, const char* path, int endsAt, size_t limit = 4096)
{
    std::string out;
    // Opened relative to the /proc directory. A process can end between being listed and being
    // read, so a failed open is ordinary and gives an empty string.
    const int fd = ::openat (dir, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return out;
    char buf[1024];
    // The limit is tested before each read, so the result can run past it by up to one buffer less
    // a byte: 4095 bytes so far still allow another 1024.
    while (out.size() < limit)
    {
        const auto n = ::read (fd, buf, sizeof (buf));
        if (n <= 0)
            break;
        out.append (buf, (size_t) n);
        // Searching the new chunk is enough, as earlier ones were searched when they came. The end
        // character and whatever followed it in the chunk stay in the result, for the caller to
        // cut off.
        if (std::memchr (buf, endsAt, (size_t) n) != nullptr)
            break;
    }
    ::close (fd);
    return out;
}

// Calls `visit` with each running process's command name and the base name of its first
// argument (either may be left out when empty) until it returns true; returns whether it did.
template <typename Visit>
bool visitRunningProcessNames (Visit&& visit)
{
    DIR* proc = ::opendir ("/proc");
    if (proc == nullptr)
        return false;
    // This descriptor belongs to proc and is closed by closedir(), so it must not be closed
    // separately or used afterwards.
    const int dir = ::dirfd (proc);
    bool stopped = false;
    std::string path;
    for (auto* e = ::readdir (proc); e != nullptr && ! stopped; e = ::readdir (proc))
    {
        const std::string pid (e->d_name);
        // Processes are the entries whose names are all digits; others, such as self or meminfo,
        // are skipped.
        if (pid.empty() || pid.find_first_not_of ("0123456789") != std::string::npos)
            continue;
        path = pid + "/comm";
        // The kernel cuts this name to 15 characters, so the command line is looked at as well for
        // the full one. trim() drops the closing newline.
        const auto comm = juce::String::fromUTF8 (readSmallFile (dir, path.c_str(), '\n').c_str()).trim();
        stopped = comm.isNotEmpty() && visit (comm);
        if (stopped)
            break;

        // The first argument ends at the first NUL; c_str() stops there.
        path = pid + "/cmdline";
        const auto arg0 = juce::String::fromUTF8 (readSmallFile (dir, path.c_str(), 0).c_str());
        // Cuts at both kinds of separator, so /usr/bin/tool gives tool and C:\Apps\tool.exe gives
        // tool.exe. A name without separators passes unchanged. Kernel threads have an empty
        // command line and are not visited here.
        const auto base = arg0.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false).trim();
        stopped = base.isNotEmpty() && visit (base);
    }
    ::closedir (proc);
    return stopped;
}
} // namespace

juce::StringArray runningProcessNames()
{
    juce::StringArray names;
    // Returning false keeps the walk going to the end. A process can add two names, one from each
    // source.
    visitRunningProcessNames ([&names] (const juce::String& name) {
        names.addIfNotAlreadyThere (name);
        return false;
    });
    return names;
}

bool isProcessRunningWithPrefix (const juce::StringArray& prefixes)
{
    juce::StringArray wanted;
    // Blank entries are dropped because an empty prefix would match whatever process came first.
    for (auto& p : prefixes)
        if (p.trim().isNotEmpty())
            wanted.add (p.trim());
    if (wanted.isEmpty())
        return false;
    // Checked name by name: the first match ends the walk, and no list of names is built.
    return visitRunningProcessNames ([&wanted] (const juce::String& name) {
        // Case is ignored and the start of the name is enough: the prefix fire matches Firefox,
        // but fox does not.
        for (auto& p : wanted)
            if (name.startsWithIgnoreCase (p))
                return true;
        return false;
    });
}
} // namespace mirel::platform
