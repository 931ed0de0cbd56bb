/*
 * Host owns the lilv world, the URID map and the feature list, and passes them to the free load(),
 * which instantiates a plug-in, connects each port to memory held in the returned Plugin and
 * activates it. The caller then sets controls by symbol, calls run() block by block and reads
 * output controls with get(). Plug-ins keep addresses of members of Host, UridMap, Worker and
 * Plugin, so these objects must stay where they were built. A Plugin also borrows the world and
 * the URID map, so it has to be destroyed before its Host.
 */
#pragma once

// Hosting LV2 plug-ins through lilv for the benchmarks that measure ours beside them: a URID
// map, work run at once in the calling thread, plug-ins with every port connected, and a world
// with the options a host gives (block lengths, sample rate).

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2host
{
// This thread's processor time, by which ours and the plug-ins are timed alike.
inline double threadCpuSeconds()
{
    // This clock advances only while the calling thread runs, so time spent asleep or in other
    // threads is left out. Only the difference of two readings taken in the same thread means
    // anything.
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// Gives each distinct URI a small integer that stays the same for the life of the map. The C
// callback gets back to this object through the handle, which is its own address, so a copy would
// still write to the original's ids.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                          auto& ids = static_cast<UridMap*> (h)->ids;
                          auto it = ids.find (uri);
                          if (it != ids.end())
                              return it->second;
                          // Numbering starts at 1 because LV2 reserves 0 for "no URID": the first
                          // URI gets 1, the second 2. Entries are not removed, so size() + 1 is
                          // always unused.
                          const auto id = (LV2_URID) ids.size() + 1;
                          ids.emplace (uri, id);
                          return id;
                      } };
    LV2_URID operator() (const char* uri) { return map.map (map.handle, uri); }
};

// Work a plug-in schedules runs at once, in the calling thread (so it counts as the plug-in's).
struct Worker
{
    // Both pointers stay null until load() has an instance to ask, so work scheduled during
    // instantiation is refused with LV2_WORKER_ERR_UNKNOWN.
    const LV2_Worker_Interface* interface = nullptr;
    LV2_Handle handle = nullptr;
    LV2_Worker_Schedule schedule { this, [] (LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
                                      auto* w = static_cast<Worker*> (h);
                                      if (w->interface == nullptr || w->interface->work == nullptr)
                                          return LV2_WORKER_ERR_UNKNOWN;
                                      // work() is entered from inside the plug-in's own schedule
                                      // call, and a response it sends reaches work_response before
                                      // work() returns. Nothing is queued, so the data needs no
                                      // copy and is used only while the caller still holds it.
                                      return w->interface->work (
                                          w->handle,
                                          [] (LV2_Worker_Respond_Handle r, uint32_t n, const void* d) {
                                              auto* self = static_cast<Worker*> (r);
                                              if (self->interface->work_response != nullptr)
                                                  self->interface->work_response (self->handle, n, d);
                                              return LV2_WORKER_SUCCESS;
                                          },
                                          w, size, data);
                                  } };
};

// One plug-in with every port connected: audio to the chain's buffers, controls at their
// defaults (or what the chain sets), atom inputs empty, everything else to scratch space.
struct Plugin
{
    // Null until instantiation succeeds; the destructor relies on that when load() gives up early.
    LilvInstance* instance = nullptr;
    // This and the next two vectors have one entry per port, indexed by port number. The plug-in
    // holds pointers into them, so they must not be resized once load() has connected the ports.
    std::vector<float> controls;
    std::vector<std::vector<float>> scratch;
    std::vector<std::vector<uint8_t>> atoms;
    std::vector<int> audioIn, audioOut, atomOut;
    // Borrowed from the world, not freed here; set() and get() need both pointers to look up
    // symbols.
    const LilvPlugin* plugin = nullptr;
    LilvWorld* world = nullptr;
    Worker worker;

    ~Plugin()
    {
        if (instance != nullptr)
        {
            // Pairs with the activation at the end of load(); LV2 wants an active instance
            // deactivated before its cleanup.
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // Writes into the float the port is connected to, so the plug-in sees the new value at its
    // next run() with no further call. Returns false, changing nothing, when the plug-in has no
    // port of that symbol.
    bool set (const char* symbol, float value)
    {
        auto* sym = lilv_new_string (world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, sym);
        lilv_node_free (sym);
        if (port == nullptr)
            return false;
        controls[lilv_port_get_index (plugin, port)] = value;
        return true;
    }

    // A control port's value (inputs as set, outputs as the plug-in last wrote them); NaN when absent.
    float get (const char* symbol) const
    {
        auto* sym = lilv_new_string (world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, sym);
        lilv_node_free (sym);
        return port == nullptr ? std::nanf ("") : controls[lilv_port_get_index (plugin, port)];
    }

    // Audio ports are connected anew for each call because the caller's buffers move from block to
    // block. n should not exceed the block size given to Host, which is the maximum announced to
    // the plug-in.
    void run (const float* const* in, float* const* out, int n, UridMap& urid)
    {
        // in and out hold two channels. Port 0 takes channel 0, and port 1 and later ones share
        // channel 1; a plug-in with one input reads channel 0 alone.
        for (size_t i = 0; i < audioIn.size(); ++i)
            lilv_instance_connect_port (instance, (uint32_t) audioIn[i], const_cast<float*> (in[std::min<size_t> (i, 1)]));
        for (size_t i = 0; i < audioOut.size(); ++i)
            lilv_instance_connect_port (instance, (uint32_t) audioOut[i], out[std::min<size_t> (i, 1)]);
        // An atom output's header tells the plug-in how much room it has, and the plug-in
        // overwrites it with what it produced, so it is reset before each run. With 8192 bytes and
        // an 8-byte header the size announced is 8184.
        for (int index : atomOut)
        {
            auto* atom = reinterpret_cast<LV2_Atom*> (atoms[(size_t) index].data());
            atom->size = (uint32_t) atoms[(size_t) index].size() - sizeof (LV2_Atom);
            atom->type = urid (LV2_ATOM__Chunk);
        }
        lilv_instance_run (instance, (uint32_t) n);
        // The worker extension calls end_run once per cycle, after the responses, which here have
        // already been delivered during run().
        if (worker.interface != nullptr && worker.interface->end_run != nullptr)
            worker.interface->end_run (worker.handle);
    }
};

// Returns null with error set when the plug-in is not found or will not instantiate; error is left
// untouched on success. The result is ready for run(), with control ports at their defaults.
inline std::unique_ptr<Plugin> load (LilvWorld* world, const char* uri, const LV2_Feature* const* features, UridMap& urid,
                                     double rate, int blockSize, std::string& error)
{
    auto* node = lilv_new_uri (world, uri);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    if (plugin == nullptr)
    {
        error = std::string ("not installed: ") + uri;
        return nullptr;
    }
    // Held on the heap from the start, since the schedule feature carries the address of the
    // worker inside it and the ports will point into its vectors.
    auto p = std::make_unique<Plugin>();
    p->plugin = plugin;
    p->world = world;
    const LV2_Feature schedule { LV2_WORKER__schedule, &p->worker.schedule };
    // The shared list is copied up to its null terminator so that this plug-in's own schedule
    // entry can be added: Host's three features become four, plus a new terminator.
    std::vector<const LV2_Feature*> all;
    for (auto* f = features; *f != nullptr; ++f)
        all.push_back (*f);
    all.push_back (&schedule);
    all.push_back (nullptr);
    p->instance = lilv_plugin_instantiate (plugin, rate, all.data());
    if (p->instance == nullptr)
    {
        error = std::string ("could not start: ") + uri;
        return nullptr;
    }
    p->worker.handle = lilv_instance_get_handle (p->instance);
    // Null for a plug-in without a worker interface, which both Worker and run() check for.
    p->worker.interface = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (p->instance, LV2_WORKER__interface));
    const uint32_t ports = lilv_plugin_get_num_ports (plugin);
    // Sized in full before the loop below, as it hands out addresses of single elements; growing
    // the vector there would leave earlier ports pointing at freed memory.
    p->controls.assign (ports, 0.0f);
    p->scratch.assign (ports, {});
    p->atoms.assign (ports, {});
    std::vector<float> mins (ports), maxs (ports), defs (ports);
    lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defs.data());
    auto* audio = lilv_new_uri (world, LV2_CORE__AudioPort);
    auto* control = lilv_new_uri (world, LV2_CORE__ControlPort);
    auto* atomPort = lilv_new_uri (world, LV2_ATOM__AtomPort);
    auto* input = lilv_new_uri (world, LV2_CORE__InputPort);
    for (uint32_t i = 0; i < ports; ++i)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, input);
        // Ports are visited by rising index, so audioIn[0] is the plug-in's first audio input and
        // run() gives it the first channel.
        if (lilv_port_is_a (plugin, port, audio))
        {
            (isInput ? p->audioIn : p->audioOut).push_back ((int) i);
        }
        else if (lilv_port_is_a (plugin, port, control))
        {
            // lilv reports NaN for a port without a default; 0 stands in for it, as NaN would
            // otherwise reach the plug-in's processing.
            p->controls[i] = std::isnan (defs[i]) ? 0.0f : defs[i];
            lilv_instance_connect_port (p->instance, i, &p->controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomPort))
        {
            p->atoms[i].assign (8192, 0);
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (p->atoms[i].data());
            // A sequence that holds only its body header has no events, so an input stays a valid,
            // empty sequence on every run.
            seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
            seq->atom.type = urid (LV2_ATOM__Sequence);
            if (! isInput)
                p->atomOut.push_back ((int) i);
            lilv_instance_connect_port (p->instance, i, p->atoms[i].data());
        }
        else
        {
            // Four floats per frame of the largest block, for example 512 floats at a block size
            // of 128.
            p->scratch[i].assign (blockSize * 4, 0.0f);
            lilv_instance_connect_port (p->instance, i, p->scratch[i].data());
        }
    }
    for (auto* n : { audio, control, atomPort, input })
        lilv_node_free (n);
    // Comes after every port is connected and before the first run().
    lilv_instance_activate (p->instance);
    return p;
}

// The lilv world with every installed plug-in and what a host hands them.
struct Host
{
    LilvWorld* world = lilv_world_new();
    UridMap urid;
    double rate;
    int blockSize;
    // The option entries point at these members rather than copying them, so they have to live as
    // long as the plug-ins do.
    int32_t maxBlock, minBlock = 1, nominal;
    float sampleRate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &urid.map };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // Null-terminated, which is how load() finds its end.
    const LV2_Feature* features[4] = { &mapFeature, &optionsFeature, &bounded, nullptr };

    Host (double sampleRateHz, int block)
        : rate (sampleRateHz), blockSize (block), maxBlock (block), nominal (block), sampleRate ((float) sampleRateHz)
    {
        lilv_world_load_all (world);
        // Each entry gives key, value size, value type and value address; the zeroed one ends the
        // list. A block of 128 announces a maximum and nominal length of 128 and a minimum of 1.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &nominal },
            { LV2_OPTIONS_INSTANCE, 0, urid ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float),
              urid (LV2_ATOM__Float), &sampleRate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        // Set only now because filling the vector allocates the storage this pointer refers to.
        optionsFeature.data = options.data();
    }
    ~Host() { lilv_world_free (world); }
    // A copy would keep feature and option pointers into the original and free the same world
    // twice.
    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    std::unique_ptr<Plugin> load (const char* uri, std::string& error)
    {
        return lv2host::load (world, uri, features, urid, rate, blockSize, error);
    }
};
} // namespace lv2host
