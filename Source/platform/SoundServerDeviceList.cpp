/*
 * Asks the sound server for its sinks, sources and default names and answers lookups on the
 * resulting snapshot. Three requests go out together and their callbacks fill one Reading on the
 * caller's stack, while the connection is run until all three have finished or the time is up.
 * Both lists are then sorted by index, so an endpoint's place in its list also ties its shown name
 * to it in names and find. A read that fails leaves an empty list with an error text.
 */
#include "platform/SoundServerDeviceList.h"
#include "platform/SystemAudio.h"
#include "platform/SystemAudioPulse.h"

#include <algorithm>

namespace mirel::platform
{
namespace
{
template <class Info>
SoundServerEndpoint endpointOf (const Info& info)
{
    SoundServerEndpoint e;
    e.name = juce::String::fromUTF8 (info.name != nullptr ? info.name : "");
    e.description = juce::String::fromUTF8 (info.description != nullptr ? info.description : "").trim();
    if (e.description.isEmpty())
        e.description = e.name;
    e.index = info.index;
    // Keeps odd reports usable: 0 channels become 1, 12 become 8, and a rate of 0 becomes 48000.
    e.channels = juce::jlimit (1, 8, (int) info.sample_spec.channels);
    e.sampleRate = info.sample_spec.rate > 0 ? (double) info.sample_spec.rate : 48000.0;
    return e;
}

struct Reading
{
    SoundServerDeviceList* list;
    // One for each request. The two listings count down at their closing call, the server info at
    // its single call.
    int pending = 3;
};
} // namespace

const SoundServerEndpoint* SoundServerDeviceList::defaultEndpoint (bool input) const
{
    auto& endpoints = input ? sources : sinks;
    auto& wanted = input ? defaultSource : defaultSink;
    for (auto& e : endpoints)
        if (e.name == wanted)
            return &e;
    // The default name may match nothing listed, for example when the default source is a sink's
    // monitor, which the reading leaves out; the endpoint with the lowest index then stands in.
    // The pointer leads into this list's own vector and is valid only while that stays unchanged.
    return endpoints.empty() ? nullptr : &endpoints.front();
}

juce::StringArray SoundServerDeviceList::names (bool input) const
{
    juce::StringArray result;
    for (auto& e : input ? sources : sinks)
    {
        auto shown = e.description;
        // Three endpoints described as "USB" become "USB", "USB (2)" and "USB (3)". Looking in the
        // result also steps past an earlier endpoint whose own description is "USB (2)".
        for (int n = 2; result.contains (shown); ++n)
            shown = e.description + " (" + juce::String (n) + ")";
        result.add (shown);
    }
    return result;
}

const SoundServerEndpoint* SoundServerDeviceList::find (bool input, const juce::String& shownName) const
{
    const auto shown = names (input);
    const int i = shown.indexOf (shownName);
    auto& endpoints = input ? sources : sinks;
    return i >= 0 ? &endpoints[(size_t) i] : nullptr;
}

bool readSoundServerDevices (pulse::Connection& c, SoundServerDeviceList& list, int timeoutMs)
{
    list = {};
    Reading reading { &list };
    auto* ctx = c.context();

    auto sinkCb = [] (pa_context*, const pa_sink_info* info, int eol, void* user) {
        auto& r = *static_cast<Reading*> (user);
        // libpulse passes a positive eol at the end and a negative one on failure, so a refused
        // listing also counts as finished and does not hold up the others.
        if (eol != 0 || info == nullptr)
            --r.pending;
        else if (! juce::String::fromUTF8 (info->name != nullptr ? info->name : "").startsWith (ownSinkPrefix))
            r.list->sinks.push_back (endpointOf (*info));
    };
    auto sourceCb = [] (pa_context*, const pa_source_info* info, int eol, void* user) {
        auto& r = *static_cast<Reading*> (user);
        if (eol != 0 || info == nullptr)
            --r.pending;
        else if (info->monitor_of_sink == PA_INVALID_INDEX)
            r.list->sources.push_back (endpointOf (*info));
    };
    auto serverCb = [] (pa_context*, const pa_server_info* info, void* user) {
        auto& r = *static_cast<Reading*> (user);
        if (info != nullptr)
        {
            r.list->defaultSink = juce::String::fromUTF8 (info->default_sink_name != nullptr ? info->default_sink_name : "");
            r.list->defaultSource = juce::String::fromUTF8 (info->default_source_name != nullptr ? info->default_source_name : "");
        }
        --r.pending;
    };

    pa_operation* ops[] = { pa_context_get_sink_info_list (ctx, sinkCb, &reading),
                            pa_context_get_source_info_list (ctx, sourceCb, &reading),
                            pa_context_get_server_info (ctx, serverCb, &reading) };
    const bool done = c.runUntil ([&] { return reading.pending <= 0; }, timeoutMs);
    for (auto* op : ops)
        if (op != nullptr)
        {
            // The callbacks write to reading and list, so a request still open must not call back
            // after this function has returned.
            if (! done)
                pa_operation_cancel (op);
            pa_operation_unref (op);
        }
    if (! done)
    {
        list = {};
        list.error = "The sound server did not answer";
        return false;
    }
    auto byIndex = [] (auto& a, auto& b) { return a.index < b.index; };
    std::stable_sort (list.sinks.begin(), list.sinks.end(), byIndex);
    std::stable_sort (list.sources.begin(), list.sources.end(), byIndex);
    list.serverRunning = true;
    return true;
}

SoundServerDeviceList readSoundServerDevices (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    SoundServerDeviceList list;
    pulse::Connection c;
    if (! c.connect (timeoutMs, list.error))
        return list;
    // Connecting and reading share one time limit: of 800 ms, a connect that took 300 leaves 500
    // for reading, and at least 1 ms is given.
    readSoundServerDevices (c, list, juce::jmax (1, (int) (end - juce::Time::getMillisecondCounterHiRes())));
    return list;
}
} // namespace mirel::platform
