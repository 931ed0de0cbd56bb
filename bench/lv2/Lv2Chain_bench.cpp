// The voice chain beside a chain of LV2 peers in one run, on the same signal in 128-frame blocks
// at 48 kHz: x42 fat1 (pitch correction), LSP gate, two LSP compressors (the second one in place
// of a de-esser), LSP parametric equaliser with 6 bands, Dragonfly Hall, x42 limiter. Each block of
// ours and of theirs is timed with the thread's CPU clock, alternately, so both share the machine.
//
//   mirel_lv2_chain_bench [SECONDS]      (20 by default)
#include "../VoiceChainBench.h"
#include "dsp/PeakLimiter.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                          auto& ids = static_cast<UridMap*> (h)->ids;
                          auto it = ids.find (uri);
                          if (it != ids.end())
                              return it->second;
                          const auto id = (LV2_URID) ids.size() + 1;
                          ids.emplace (uri, id);
                          return id;
                      } };
    LV2_URID operator() (const char* uri) { return map.map (map.handle, uri); }
};

// Work a plug-in schedules runs at once, in the calling thread (so it counts as the plug-in's).
struct Worker
{
    const LV2_Worker_Interface* interface = nullptr;
    LV2_Handle handle = nullptr;
    LV2_Worker_Schedule schedule { this, [] (LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
                                      auto* w = static_cast<Worker*> (h);
                                      if (w->interface == nullptr || w->interface->work == nullptr)
                                          return LV2_WORKER_ERR_UNKNOWN;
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
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::vector<std::vector<float>> scratch;
    std::vector<std::vector<uint8_t>> atoms;
    std::vector<int> audioIn, audioOut, atomOut;
    const LilvPlugin* plugin = nullptr;
    LilvWorld* world = nullptr;
    Worker worker;

    ~Plugin()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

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

    void run (const float* const* in, float* const* out, int n, UridMap& urid)
    {
        for (size_t i = 0; i < audioIn.size(); ++i)
            lilv_instance_connect_port (instance, (uint32_t) audioIn[i], const_cast<float*> (in[std::min<size_t> (i, 1)]));
        for (size_t i = 0; i < audioOut.size(); ++i)
            lilv_instance_connect_port (instance, (uint32_t) audioOut[i], out[std::min<size_t> (i, 1)]);
        for (int index : atomOut)
        {
            auto* atom = reinterpret_cast<LV2_Atom*> (atoms[(size_t) index].data());
            atom->size = (uint32_t) atoms[(size_t) index].size() - sizeof (LV2_Atom);
            atom->type = urid (LV2_ATOM__Chunk);
        }
        lilv_instance_run (instance, (uint32_t) n);
        if (worker.interface != nullptr && worker.interface->end_run != nullptr)
            worker.interface->end_run (worker.handle);
    }
};

std::unique_ptr<Plugin> load (LilvWorld* world, const char* uri, const LV2_Feature* const* features, UridMap& urid,
                              std::string& error)
{
    auto* node = lilv_new_uri (world, uri);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), node);
    lilv_node_free (node);
    if (plugin == nullptr)
    {
        error = std::string ("not installed: ") + uri;
        return nullptr;
    }
    auto p = std::make_unique<Plugin>();
    p->plugin = plugin;
    p->world = world;
    const LV2_Feature schedule { LV2_WORKER__schedule, &p->worker.schedule };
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
    p->worker.interface = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (p->instance, LV2_WORKER__interface));
    const uint32_t ports = lilv_plugin_get_num_ports (plugin);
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
        if (lilv_port_is_a (plugin, port, audio))
        {
            (isInput ? p->audioIn : p->audioOut).push_back ((int) i);
        }
        else if (lilv_port_is_a (plugin, port, control))
        {
            p->controls[i] = std::isnan (defs[i]) ? 0.0f : defs[i];
            lilv_instance_connect_port (p->instance, i, &p->controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomPort))
        {
            p->atoms[i].assign (8192, 0);
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (p->atoms[i].data());
            seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
            seq->atom.type = urid (LV2_ATOM__Sequence);
            if (! isInput)
                p->atomOut.push_back ((int) i);
            lilv_instance_connect_port (p->instance, i, p->atoms[i].data());
        }
        else
        {
            p->scratch[i].assign (blockSize * 4, 0.0f);
            lilv_instance_connect_port (p->instance, i, p->scratch[i].data());
        }
    }
    for (auto* n : { audio, control, atomPort, input })
        lilv_node_free (n);
    lilv_instance_activate (p->instance);
    return p;
}

// The stages the peers have: no harmony, voice effect, echo or short reverb.
VoiceChainParams comparableStages()
{
    auto p = benchsupport::everyStageOn();
    p.harmonyOn = false;
    p.voiceFxMode = 0;
    p.echoMix = 0.0f;
    p.reverbShortMix = 0.0f;
    return p;
}

struct Times
{
    std::vector<double> blocks;
    double total = 0.0;
    void add (double s)
    {
        blocks.push_back (s);
        total += s;
    }
    double percentOfDeadline (double fraction) const
    {
        auto sorted = blocks;
        std::sort (sorted.begin(), sorted.end());
        return sorted[std::min (sorted.size() - 1, (size_t) ((double) sorted.size() * fraction))] / (blockSize / rate) * 100.0;
    }
    double coreShare() const { return total / ((double) blocks.size() * blockSize / rate) * 100.0; }
};
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 20.0;
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world);

    UridMap urid;
    const int32_t maxBlock = blockSize, minBlock = 1, nominal = blockSize;
    const float sampleRate = (float) rate;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, urid (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), urid (LV2_ATOM__Int), &nominal },
        { LV2_OPTIONS_INSTANCE, 0, urid ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float),
          urid (LV2_ATOM__Float), &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urid.map };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &bounded, nullptr };

    const char* uris[] = { "http://gareus.org/oss/lv2/fat1", "http://lsp-plug.in/plugins/lv2/gate_mono",
                           "http://lsp-plug.in/plugins/lv2/compressor_mono", "http://lsp-plug.in/plugins/lv2/compressor_mono",
                           "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_mono",
                           "https://github.com/michaelwillis/dragonfly-reverb", "http://gareus.org/oss/lv2/dpl#stereo" };
    std::vector<std::unique_ptr<Plugin>> chain;
    for (auto* uri : uris)
    {
        std::string error;
        auto p = load (world, uri, features, urid, error);
        if (p == nullptr)
        {
            std::printf ("LV2 chain not measured: %s\n", error.c_str());
            return 1;
        }
        chain.push_back (std::move (p));
    }
    // The equaliser's first 6 bands as bells at the voice chain's default frequencies and gains.
    for (int b = 0; b < 6; ++b)
    {
        const auto band = MultiBandEq::defaultVoiceBand (b);
        const auto n = std::to_string (b);
        chain[4]->set (("ft_" + n).c_str(), 1.0f);
        chain[4]->set (("f_" + n).c_str(), band.frequency);
        chain[4]->set (("g_" + n).c_str(), std::pow (10.0f, band.gain / 20.0f));
    }
    // The second compressor listens to the highs, as a de-esser does.
    chain[3]->set ("shpm", 4.0f);

    const auto x = benchsupport::voiceSignal ((int) (rate * 8), rate);
    const int blocks = (int) (x.size() / blockSize);
    std::vector<float> a (blockSize), b (blockSize), l (blockSize), r (blockSize), l2 (blockSize), r2 (blockSize);

    VoiceChain ours, oursAll;
    PeakLimiter limiter, limiterAll; // the processor's limiter after the chain, as the peers' last stage
    limiter.prepare (rate);
    limiterAll.prepare (rate);
    const auto params = comparableStages(), all = benchsupport::everyStageOn();
    ours.prepare (rate, params.eqBands);
    oursAll.prepare (rate, all.eqBands);
    Times mine, mineAll, theirs;
    const int total = (int) (seconds * rate / blockSize);
    for (int k = 0; k < total; ++k)
    {
        const float* in = x.data() + (size_t) ((k % blocks) * blockSize);
        VoiceChainMeters meters;

        double t = threadCpuSeconds();
        ours.process (in, l.data(), r.data(), blockSize, params, meters);
        limiter.process (l.data(), r.data(), blockSize);
        mine.add (threadCpuSeconds() - t);

        t = threadCpuSeconds();
        oursAll.process (in, l.data(), r.data(), blockSize, all, meters);
        limiterAll.process (l.data(), r.data(), blockSize);
        mineAll.add (threadCpuSeconds() - t);

        t = threadCpuSeconds();
        {
            const float* mono[] = { in, in };
            float* outA[] = { a.data(), a.data() };
            chain[0]->run (mono, outA, blockSize, urid);
            const float* inA[] = { a.data(), a.data() };
            float* outB[] = { b.data(), b.data() };
            chain[1]->run (inA, outB, blockSize, urid);
            const float* inB[] = { b.data(), b.data() };
            chain[2]->run (inB, outA, blockSize, urid);
            chain[3]->run (inA, outB, blockSize, urid);
            chain[4]->run (inB, outA, blockSize, urid);
            float* stereo[] = { l2.data(), r2.data() };
            chain[5]->run (inA, stereo, blockSize, urid);
            const float* inStereo[] = { l2.data(), r2.data() };
            float* outStereo[] = { l.data(), r.data() };
            chain[6]->run (inStereo, outStereo, blockSize, urid);
        }
        theirs.add (threadCpuSeconds() - t);
    }

    std::printf ("48 kHz, %d-frame blocks, %.0f s of audio, thread CPU per block\n\n", blockSize, seconds);
    std::printf ("| chain | core %% | p99.9 of deadline %% | worst of deadline %% |\n|---|---|---|---|\n");
    auto row = [] (const char* name, const Times& t) {
        std::printf ("| %s | %.2f | %.1f | %.1f |\n", name, t.coreShare(), t.percentOfDeadline (0.999), t.percentOfDeadline (1.0));
    };
    row ("voice chain, the peers' stages (tune, gate, compressor, de-esser, 6-band EQ, hall, limiter)", mine);
    row ("voice chain, every stage (also harmony, voice effect, echo, short reverb)", mineAll);
    row ("LV2: fat1, LSP gate, 2 LSP compressors, LSP para EQ (6 bands), Dragonfly Hall, x42 dpl", theirs);
    std::printf ("\nvoice chain (peers' stages) / LV2 chain: %.2f\n", mine.total / theirs.total);
    chain.clear();
    lilv_world_free (world);
    return 0;
}
