// The support diagnostics and the routing snapshot: key order and JSON types after a round trip
// through the JSON text, on a processor driven by processBlock, and the Parts' edge cases.
#include "PluginProcessor.h"
#include "StandInMixOutSink.h"

#include <gtest/gtest.h>
#include <cmath>
#include <tuple>
#include <vector>

namespace
{
// A block of 480 samples at 48000 Hz lasts 10 ms, so one second is 100 blocks. The block count and
// the deadline expected below rest on these two numbers.
constexpr double rate = 48000.0;
constexpr int block = 480;

// The kinds that expectShape can tell apart after parsing. A whole number and a number with a
// fraction are separate kinds, so a field that changes from double to int fails even when its
// value stays the same.
enum class Json
{
    text,
    number,  // written with a fraction: a double after parsing
    // Written without a fraction; the parser gives an int or an int64 depending on the size.
    integer,
    boolean,
    object,
    // A JSON null comes back from the parser as a void var.
    null
};

// One expected property. In a vector of these the order counts too, because expectShape compares
// the names as one joined list.
struct Key
{
    const char* name;
    Json type;
};

// The AudioProcessor constructor reads its wrapper type from a JUCE setting, so the type has to be
// set before the processor is made. It is put back to undefined afterwards, otherwise a processor
// made later on this thread would take over the type. In these tests the VST3 type comes with a
// music capture object and the undefined type has none.
std::unique_ptr<LarimonAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<LarimonAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}

// Passing through text checks what a reader of the stored JSON gets, not what the builder put in
// memory. A double of 10.0 must keep its fraction in the text to come back as a double, and a void
// value must survive as null.
juce::var roundTrip (const juce::var& v)
{
    return juce::JSON::parse (juce::JSON::toString (v));
}

// The checks are strict: an integer does not pass as a number, nor a number as an integer. The
// return after the switch is reached just by a value outside the enum.
bool hasType (const juce::var& v, Json type)
{
    switch (type)
    {
        case Json::text:    return v.isString();
        case Json::number:  return v.isDouble();
        case Json::integer: return v.isInt() || v.isInt64();
        case Json::boolean: return v.isBool();
        case Json::object:  return v.getDynamicObject() != nullptr;
        case Json::null:    return v.isVoid();
    }
    return false;
}

// The object's keys are exactly these, in this order and of these types.
void expectShape (const juce::var& object, const std::vector<Key>& keys, const char* what)
{
    // The same checks run for several objects, so the trace tells which of them failed.
    SCOPED_TRACE (what);
    auto* o = object.getDynamicObject();
    // A missing or non-object value stops here, before the pointer is used. An ASSERT leaves this
    // function alone; the calling test goes on with its next check.
    ASSERT_NE (o, nullptr);
    const auto& props = o->getProperties();
    juce::StringArray names;
    for (int i = 0; i < props.size(); ++i)
        names.add (props.getName (i).toString());
    juce::StringArray expected;
    for (const auto& k : keys)
        expected.add (k.name);
    // The property set keeps insertion order, so comparing the joined names finds a missing, extra
    // or moved key at once and prints both lists. It is fatal because the type checks below look
    // the values up by these names.
    ASSERT_EQ (names.joinIntoString (","), expected.joinIntoString (","));
    for (const auto& k : keys)
        EXPECT_TRUE (hasType (props[k.name], k.type)) << k.name << " = " << props[k.name].toString();
}

// A processor together with the buffers and oscillator phases that have to live on between calls
// of run, so that a second call continues both tones without a jump.
struct Driven
{
    std::unique_ptr<LarimonAudioProcessor> processor;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer midi;
    double phase = 0.0, musicPhase = 0.0;

    // The processor is prepared with the same rate and block size that run uses; the channel mode
    // is chosen after that and before the first block.
    explicit Driven (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
        : processor (makeProcessor (type))
    {
        processor->prepareToPlay (rate, block);
        processor->setInputChannelMode (1);
    }

    // Voice and music together, so that the meters and the balance read.
    void run (double seconds)
    {
        // The count is cut down to whole blocks: 0.1 s gives 10 blocks and 6 s gives 600.
        for (int b = 0; b < (int) (seconds * rate / block); ++b)
        {
            float l[block], r[block];
            for (int i = 0; i < block; ++i)
            {
                musicPhase += juce::MathConstants<double>::twoPi * 220.0 / rate;
                l[i] = r[i] = 0.2f * (float) std::sin (musicPhase);
            }
            // The music for a block goes in before the block is processed, and in the same amount,
            // so supply keeps pace with the blocks. Music at 220 Hz and voice at 330 Hz arrive by
            // separate routes: this call and the processor's input buffer.
            processor->writeMusicInput (l, r, block, rate);
            for (int i = 0; i < block; ++i)
            {
                phase += juce::MathConstants<double>::twoPi * 330.0 / rate;
                // processBlock works in place and leaves its output in the buffer, so the voice
                // has to be written again for each block.
                buffer.setSample (0, i, 0.3f * (float) std::sin (phase));
                buffer.setSample (1, i, 0.3f * (float) std::sin (phase));
            }
            processor->processBlock (buffer, midi);
        }
    }
};

// Replaces the factory that makes the output sink, so a test can pick a device without the machine
// having one. It must be called before setMixOutDevice. Rate and latency are captured by value
// because the lambda outlives this call; they are the figures a test later expects back in the
// diagnostics.
void installSink (LarimonAudioProcessor& p, double sinkRate, double latency)
{
    p.mixOut.mixOutSinkFactory = [sinkRate, latency] (const juce::String& name, MixOutRing&, juce::String&) {
        return std::unique_ptr<MixOutSink> (new StandInMixOutSink (name.trim(), sinkRate, latency));
    };
}

// The list holds for each state of the processor, even before the first block. The load figures
// are doubles, while cpuLoadPct is a rounded whole number.
const std::vector<Key> audioHealthKeys {
    { "windowSeconds", Json::number },    { "blocks", Json::integer },        { "loadMinPct", Json::number },
    { "loadP99Pct", Json::number },       { "loadMaxPct", Json::number },     { "deadlineMs", Json::number },
    { "overloadsWatched", Json::boolean }, { "overloadsInWindow", Json::integer }, { "overloadsTotal", Json::integer },
    { "cpuLoadPct", Json::integer },      { "xruns", Json::integer }
};

// The two karaoke keys sit in the middle, between "dropouts" and "transposeAvailable", so the list
// is built in three steps. Appending them at the end would fail the order check.
std::vector<Key> musicKeys (bool karaoke)
{
    std::vector<Key> keys { { "sourceSampleRate", Json::number }, { "packetFrames", Json::integer },
                            { "cushionMs", Json::number },        { "bufferMs", Json::number },
                            { "dropouts", Json::integer } };
    if (karaoke)
        keys.insert (keys.end(), { { "webTap", Json::text }, { "webPacketMaxGapMs", Json::integer } });
    keys.insert (keys.end(), { { "transposeAvailable", Json::boolean }, { "endpoint", Json::text },
                               { "captureDiagnostics", Json::text } });
    return keys;
}

// The first four keys are there without a sink too; rate and latency follow them once a sink
// exists.
std::vector<Key> mixOutKeys (bool sink)
{
    std::vector<Key> keys { { "device", Json::text },
                            { "running", Json::boolean },
                            { "bufferMs", Json::number },
                            { "underruns", Json::integer } };
    if (sink)
        keys.insert (keys.end(), { { "sampleRate", Json::number }, { "deviceLatencyMs", Json::number } });
    return keys;
}

// No key here is conditional, so one constant serves both cases.
const std::vector<Key> winKeys {
    { "processLoopbackBuilt", Json::boolean }, { "selfCaptureGuard", Json::boolean },
    { "heardDirectlyAuto", Json::boolean },    { "musicHeardDirectly", Json::boolean },
    { "headphoneMusicMode", Json::text },      { "cubaseOrAsioLinkRunning", Json::boolean },
    { "dawMusicCable", Json::text }
};

// The three figures are left out altogether while the meter has no reading, so a reader must look
// at "valid" first.
std::vector<Key> balanceKeys (bool valid)
{
    std::vector<Key> keys { { "valid", Json::boolean } };
    if (valid)
        keys.insert (keys.end(), { { "voiceOverMusicLu", Json::number }, { "targetLu", Json::number },
                                   { "neededDb", Json::number } });
    return keys;
}

// A missing key, or a value that is not an object, gives a void var. A lost part therefore shows
// up as a failed check in expectShape and not as a crash.
juce::var part (const juce::var& v, const char* key)
{
    return v.getProperty (key, {});
}
} // namespace

//==============================================================================
TEST (PluginProcessorDiagnostics, ShapeOfTheFourObjectsWithTheConditionalKeys)
{
    struct Case
    {
        bool karaoke, sink;
    };
    // The two rows have both conditions off and both on, so each conditional key is seen absent
    // once and present once.
    for (const auto c : { Case { false, false }, Case { true, true } })
    {
        SCOPED_TRACE (juce::String ("karaoke ") + (c.karaoke ? "on" : "off") + ", sink " + (c.sink ? "yes" : "no"));
        Driven d;
        auto& p = *d.processor;
        installSink (p, 44100.0, 12.5);
        juce::String error;
        if (c.sink)
        {
            ASSERT_TRUE (p.setMixOutDevice ("CABLE Input", error));
        }
        // Both controls are set before the blocks run and the diagnostics are built. The tap kind
        // is stored in both rows, but its key may appear with karaoke alone; kind 2 must read
        // "script".
        p.controls.karaokeActive.store (c.karaoke);
        p.controls.webTapKind.store (2);
        d.run (1.0);

        const auto diagnostics = roundTrip (p.buildAudioDiagnostics());
        expectShape (diagnostics, { { "audioHealth", Json::object }, { "music", Json::object },
                                    { "mixOut", Json::object }, { "win", Json::object } }, "outer");
        expectShape (part (diagnostics, "audioHealth"), audioHealthKeys, "audioHealth");
        expectShape (part (diagnostics, "music"), musicKeys (c.karaoke), "music");
        expectShape (part (diagnostics, "mixOut"), mixOutKeys (c.sink), "mixOut");
        expectShape (part (diagnostics, "win"), winKeys, "win");

        // The figures are the live ones.
        const auto health = part (diagnostics, "audioHealth");
        // One second at 48000 Hz in blocks of 480 is 100 blocks, and each of them has to be
        // counted.
        EXPECT_EQ ((int) health["blocks"], (int) (1.0 * rate / block));
        // The load depends on the machine, so all that can be asked is that something was
        // measured.
        EXPECT_GT ((double) health["loadMaxPct"], 0.0);
        // The deadline is the duration of a block: 480 / 48000 = 0.01 s, or 10 ms.
        EXPECT_DOUBLE_EQ ((double) health["deadlineMs"], 10.0);
        EXPECT_EQ ((int) health["xruns"], -1); // a plug-in has no device of its own
        const auto music = part (diagnostics, "music");
        // The packet size is the frame count that run handed to writeMusicInput, and the source
        // rate below is the rate given in the same call.
        EXPECT_EQ ((int) music["packetFrames"], block);
        EXPECT_DOUBLE_EQ ((double) music["sourceSampleRate"], rate);
        EXPECT_GT ((double) music["bufferMs"], 0.0);
        if (c.karaoke)
        {
            EXPECT_EQ (music["webTap"].toString(), "script");
        }
        if (c.sink)
        {
            const auto mixOut = part (diagnostics, "mixOut");
            EXPECT_EQ (mixOut["device"].toString(), "CABLE Input");
            EXPECT_TRUE ((bool) mixOut["running"]);
            EXPECT_DOUBLE_EQ ((double) mixOut["sampleRate"], 44100.0);
            EXPECT_DOUBLE_EQ ((double) mixOut["deviceLatencyMs"], 12.5);
        }
        p.setMixOutDevice ({}, error);
    }
}

TEST (PluginProcessorDiagnostics, LoadBeforeAnyBlockAndAfterTenSecondsWithoutOne)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // An idle window has no blocks and exact zeros for its length and loads. The deadline is
    // passed in, because it is the one figure that differs between the two cases.
    const auto expectIdle = [&] (double deadline) {
        const auto health = part (roundTrip (p->buildAudioDiagnostics()), "audioHealth");
        EXPECT_EQ ((int) health["blocks"], 0);
        for (const auto* key : { "windowSeconds", "loadMinPct", "loadP99Pct", "loadMaxPct" })
            EXPECT_EQ ((double) health[key], 0.0) << key;
        EXPECT_DOUBLE_EQ ((double) health["deadlineMs"], deadline);
    };
    {
        SCOPED_TRACE ("before any block");
        expectIdle (0.0);
    }
    {
        SCOPED_TRACE ("the last block 11 s ago");
        const double now = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks());
        // The block is stamped 11 s in the past, which saves the test from waiting. Its load of 40
        // % must no longer count, whereas its duration of 0.005 s still gives the 5 ms deadline.
        p->loadMeter.recordBlock (40.0f, 0.005, now - 11.0);
        expectIdle (5.0); // keeps the last block's duration
    }
}

TEST (PluginProcessorDiagnostics, WithoutMixOutAndInThePlugIn)
{
    Driven d;
    auto& p = *d.processor;
    d.run (0.1);
    const auto diagnostics = roundTrip (p.buildAudioDiagnostics());
    const auto mixOut = part (diagnostics, "mixOut");
    EXPECT_EQ (mixOut["device"].toString(), "");
    EXPECT_FALSE ((bool) mixOut["running"]);
    EXPECT_EQ ((double) mixOut["bufferMs"], 0.0);
    // Presence is asked for directly: reading a missing key gives void, which converts to 0 and
    // would look like a real figure.
    EXPECT_FALSE (mixOut.hasProperty ("sampleRate"));
    EXPECT_FALSE (mixOut.hasProperty ("deviceLatencyMs"));

    // The plug-in runs a capture too, so the endpoint is named; no device xruns are known.
    EXPECT_EQ ((int) part (diagnostics, "audioHealth")["xruns"], -1);
    EXPECT_TRUE (part (diagnostics, "music")["endpoint"].toString().isNotEmpty());
    EXPECT_EQ (part (diagnostics, "music")["endpoint"].toString(), p.getMusicCaptureDeviceName());

    // Without a monitor at all.
    p.supportMonitor.reset();
    // With the monitor gone the builder must still work and give the same -1 as a plug-in that has
    // one.
    EXPECT_EQ ((int) part (p.buildAudioDiagnostics(), "audioHealth")["xruns"], -1);
}

TEST (PluginProcessorDiagnostics, HeadphoneMusicModeTable)
{
    // Each row gives the stored mode and the automatic finding, then the name and the
    // direct-hearing flag that must follow from them.
    struct Case
    {
        int mode;
        bool heardAuto;
        const char* name;
        bool heardDirectly;
    };
    // Mode 0 follows the automatic finding, mode 1 ignores it and stays false, and mode 2 is true
    // without it. The name comes from the clamped mode but the flag from the raw one: -3 is named
    // like mode 0, yet stays false although heardAuto is true.
    const Case cases[] = {
        { 0, false, "auto", false },        { 0, true, "auto", true },
        { 1, true, "throughMirel", false }, { 1, false, "throughMirel", false },
        { 2, false, "fromCard", true },     { 7, false, "fromCard", false }, // out of range: clamped name, no direct
        { -3, true, "auto", false },
    };
    // One processor serves all rows, since each row stores both controls anew.
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + (c.heardAuto ? " heard" : " not heard"));
        p->controls.monitorMusicMode.store (c.mode);
        p->controls.heardDirectlyAuto.store (c.heardAuto);
        const auto win = part (p->buildAudioDiagnostics(), "win");
        EXPECT_EQ (win["headphoneMusicMode"].toString(), c.name);
        EXPECT_EQ ((bool) win["musicHeardDirectly"], c.heardDirectly);
        EXPECT_EQ ((bool) win["heardDirectlyAuto"], c.heardAuto);
        // The routing snapshot has to give the same name as the diagnostics for each mode,
        // out-of-range ones included.
        EXPECT_EQ (part (p->buildRoutingSnapshot(), "music")["headphoneMusicMode"].toString(), c.name);
    }
}

TEST (PluginProcessorDiagnostics, WholeNumbersRoundHalfToEven)
{
    struct Case
    {
        float value;
        int rounded;
    };
    // Ties go to the even neighbour: 0.5 gives 0 and 2.5 gives 2, while 1.5 gives 2 and 3.5 gives
    // 4. Halves are exact in a float, so these are true ties. The values 2.4 and 2.6 show ordinary
    // rounding on both sides.
    const Case cases[] = { { 0.5f, 0 }, { 1.5f, 2 }, { 2.5f, 2 }, { 3.5f, 4 }, { 2.4f, 2 }, { 2.6f, 3 }, { 50.0f, 50 } };
    // This type has no capture, so the text compared below begins with the cushion and has no
    // status in front.
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    // The packet gap is reported in karaoke alone. Without this its key would be missing, and the
    // missing value would read as 0.
    p->controls.karaokeActive.store (true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // The same value goes to three sources, so the load, the packet gap and the cushion in the
        // text are all held to one rounding rule.
        p->meters.dspLoad.store (c.value);
        p->controls.webPacketMaxGapMs.store (c.value);
        p->musicRing.musicTargetMs.store (c.value);
        const auto diagnostics = p->buildAudioDiagnostics();
        EXPECT_EQ ((int) part (diagnostics, "audioHealth")["cpuLoadPct"], c.rounded);
        EXPECT_EQ ((int) part (diagnostics, "music")["webPacketMaxGapMs"], c.rounded);
        EXPECT_EQ (p->captureDiagnosticsText(), "cushion " + juce::String (c.rounded) + " ms, dropouts 0");
    }
}

TEST (PluginProcessorDiagnostics, CaptureDiagnosticsText)
{
    {
        SCOPED_TRACE ("no capture, start values");
        auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
        EXPECT_EQ (p->captureDiagnosticsText(), "cushion 50 ms, dropouts 0");
    }
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    p->musicRing.musicDropouts.store (3);
    // A capture object whose status has not been set adds nothing in front; the text differs from
    // the one above in the dropout count alone.
    EXPECT_EQ (p->captureDiagnosticsText(), "cushion 50 ms, dropouts 3");
    {
        // The status text is written under the capture's lock, which is held for this small scope
        // and released before the text is built.
        const juce::ScopedLock sl (p->musicCapture->lock);
        p->musicCapture->statusText = "Speakers: leaving out this program";
    }
    // A status goes in front of the figures, parted from them by a semicolon.
    EXPECT_EQ (p->captureDiagnosticsText(), "Speakers: leaving out this program; cushion 50 ms, dropouts 3");
    EXPECT_EQ (part (p->buildAudioDiagnostics(), "music")["captureDiagnostics"].toString(), p->captureDiagnosticsText());
}

//==============================================================================
TEST (PluginProcessorRoutingSnapshot, ShapeOfTheSnapshotAndItsSixObjects)
{
    // The keys inside "params" depend on the processor's parameters, so that object is listed here
    // by name and compared with the parameter list at the end of the test.
    const std::vector<Key> rootKeys { { "app", Json::text },        { "os", Json::text },
                                      { "at", Json::text },         { "headphones", Json::object },
                                      { "music", Json::object },    { "devices", Json::object },
                                      { "latency", Json::object },  { "balance", Json::object },
                                      { "params", Json::object } };
    const std::vector<Key> headphoneKeys { { "path", Json::text }, { "sameBalanceAsMix", Json::boolean },
                                           { "muted", Json::boolean } };
    // The picked device is null until one is chosen and text afterwards. Its type is the one thing
    // that changes between the two snapshots, so it is the argument.
    const auto musicKeysWith = [] (Json picked) {
        return std::vector<Key> { { "state", Json::text },           { "app", Json::text },
                                  { "pickedDevice", picked },        { "tapSilencesOriginal", Json::boolean },
                                  { "karaokeWindow", Json::boolean }, { "mixedIn", Json::boolean },
                                  { "selfCaptureGuard", Json::boolean }, { "headphoneMusicMode", Json::text },
                                  { "heardDirectlyAuto", Json::boolean } };
    };
    const std::vector<Key> deviceKeys { { "driver", Json::text },       { "input", Json::text },
                                        { "output", Json::text },       { "systemOutput", Json::text },
                                        { "mixOut", Json::text },       { "mixOutRunning", Json::boolean },
                                        { "outputIsStream", Json::boolean } };
    // Times in milliseconds are doubles; counts and lengths in samples are whole numbers.
    const std::vector<Key> latencyKeys { { "deviceRoundTripMs", Json::number }, { "streamMusicAlignMs", Json::number },
                                         { "musicCaptureMs", Json::number },    { "musicBufferMs", Json::number },
                                         { "musicDropouts", Json::integer },    { "reportedSamples", Json::integer },
                                         { "dryLeadSamples", Json::integer },   { "blockSamples", Json::integer } };

    Driven d;
    auto& p = *d.processor;
    {
        SCOPED_TRACE ("before the meter reads, nothing picked");
        // Taken before any block has run, so the balance must hold "valid" and nothing else.
        const auto snapshot = roundTrip (p.buildRoutingSnapshot());
        expectShape (snapshot, rootKeys, "root");
        expectShape (part (snapshot, "music"), musicKeysWith (Json::null), "music");
        expectShape (part (snapshot, "balance"), balanceKeys (false), "balance");
    }

    {
        // The device names are filled in by hand, under the capture's lock, so the expected texts
        // do not depend on the machine running the test.
        const juce::ScopedLock sl (p.musicCapture->lock);
        p.musicCapture->deviceList = { "Speakers", "CABLE Output" };
        p.musicCapture->systemOutputName = "Built-in Audio Analog Stereo";
    }
    // The index counts from 0, so 1 picks "CABLE Output".
    p.selectMusicCaptureDevice (1);
    p.setAudioDeviceNames ("Mic", "Headphones", "ALSA");
    installSink (p, 48000.0, 20.0);
    juce::String error;
    ASSERT_TRUE (p.setMixOutDevice ("CABLE Input", error));
    // The balance meter needs some seconds of voice and music before it gives a reading; 6 s is
    // 600 blocks. The next line makes sure of it, because the shape of "balance" depends on it.
    d.run (6.0);
    ASSERT_TRUE (p.voiceOverMusicMeter.isValid());
    // Muting comes after the run, so the meter has already heard the music. From here on "mixedIn"
    // must be false.
    p.controls.musicMuted.store (true);
    // 480 samples at 48000 Hz are the 10 ms expected in "streamMusicAlignMs". No block runs
    // between this store and the snapshot.
    p.controls.streamMusicDelay.store (480);

    const auto snapshot = roundTrip (p.buildRoutingSnapshot());
    expectShape (snapshot, rootKeys, "root");
    expectShape (part (snapshot, "headphones"), headphoneKeys, "headphones");
    expectShape (part (snapshot, "music"), musicKeysWith (Json::text), "music");
    expectShape (part (snapshot, "devices"), deviceKeys, "devices");
    expectShape (part (snapshot, "latency"), latencyKeys, "latency");
    expectShape (part (snapshot, "balance"), balanceKeys (true), "balance");

    EXPECT_EQ (snapshot["os"].toString(), juce::SystemStats::getOperatingSystemName());
    // The time is read back from its ISO 8601 text and may be up to a minute away from now, which
    // leaves room for a slow machine.
    EXPECT_LT (std::abs (juce::Time::fromISO8601 (snapshot["at"].toString()).toMilliseconds()
                         - juce::Time::getCurrentTime().toMilliseconds()),
               60000);
    const auto music = part (snapshot, "music");
    EXPECT_EQ (music["pickedDevice"].toString(), "CABLE Output");
    EXPECT_EQ (music["app"].toString(), "all");
    EXPECT_FALSE ((bool) music["mixedIn"]);
    const auto devices = part (snapshot, "devices");
    EXPECT_EQ (devices["systemOutput"].toString(), "Built-in Audio Analog Stereo");
    EXPECT_EQ (devices["mixOut"].toString(), "CABLE Input");
    EXPECT_TRUE ((bool) devices["mixOutRunning"]);
    EXPECT_EQ (devices["output"].toString(), "Headphones");
    const auto latency = part (snapshot, "latency");
    EXPECT_DOUBLE_EQ ((double) latency["deviceRoundTripMs"], 0.0); // a plug-in reads no device latencies
    EXPECT_DOUBLE_EQ ((double) latency["streamMusicAlignMs"], 10.0);
    EXPECT_EQ ((int) latency["reportedSamples"], p.getLatencySamples());
    EXPECT_GT ((int) latency["reportedSamples"], 0);
    EXPECT_EQ ((int) latency["dryLeadSamples"], p.voiceChain.getLatencySamples());
    EXPECT_EQ ((int) latency["blockSamples"], p.getBlockSize());
    const auto balance = part (snapshot, "balance");
    EXPECT_DOUBLE_EQ ((double) balance["targetLu"], 6.0);
    // The needed change is the target minus the measured balance: a voice 4 LU above the music
    // needs 2 dB more, one 9 LU above it needs -3 dB. The measured value is taken from the same
    // snapshot because it varies with the processing.
    EXPECT_NEAR ((double) balance["neededDb"], 6.0 - (double) balance["voiceOverMusicLu"], 1e-9);

    // One number per parameter with an ID, in the processor's order.
    auto* params = part (snapshot, "params").getDynamicObject();
    ASSERT_NE (params, nullptr);
    int i = 0;
    // The index moves on for parameters with an ID alone; others have no entry and are passed
    // over.
    for (auto* param : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
        {
            // Stops before reading past the end if the snapshot holds too few entries. The count
            // after the loop catches too many.
            ASSERT_LT (i, params->getProperties().size());
            EXPECT_EQ (params->getProperties().getName (i).toString(), withId->paramID);
            // Either numeric type will do here, but a boolean or a text fails.
            EXPECT_TRUE (params->getProperties().getValueAt (i).isDouble()
                         || params->getProperties().getValueAt (i).isInt())
                << withId->paramID;
            ++i;
        }
    EXPECT_EQ (i, params->getProperties().size());
    p.setMixOutDevice ({}, error);
}

// Takes keep the snapshot in recording.json: the driver is stored in English whichever language
// the device type was made in.
TEST (PluginProcessorRoutingSnapshot, DriverIsStoredWithoutTranslation)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    // Each pair is the name handed in and the name that must be stored. The second row is a
    // translated name written as UTF-8 bytes and must end up as the English name of the first row;
    // the other names pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "Sound server", "Sound server" },
        { "M\xc3\xa1y ch\xe1\xbb\xa7 \xc3\xa2m thanh", "Sound server" },
        { "JACK", "JACK" },
        { "ALSA", "ALSA" },
    };
    for (const auto& [made, stored] : cases)
    {
        // The bytes need fromUTF8, because a juce::String made from a plain char pointer expects
        // ASCII.
        p->setAudioDeviceNames ("Mic", "Speakers", juce::String::fromUTF8 (made));
        EXPECT_EQ (part (roundTrip (p->buildRoutingSnapshot()), "devices")["driver"].toString(), stored) << made;
    }
}

TEST (PluginProcessorRoutingSnapshot, PickedDeviceAndSystemOutputTable)
{
    // A void var in "picked" stands for the null expected in the snapshot.
    struct Case
    {
        bool capture;
        int index;
        juce::var picked;
    };
    const Case cases[] = {
        { false, 0, {} },       // no capture object
        { true, -1, {} },       // automatic
        { true, 0, "Speakers" }, { true, 1, "CABLE Output" },
        { true, 2, {} },        // past the list
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.capture ? "capture, index " : "no capture, index ") + juce::String (c.index));
        // The wrapper type decides whether there is a capture object at all, so each row needs a
        // processor of its own.
        auto p = makeProcessor (c.capture ? juce::AudioProcessor::wrapperType_VST3
                                          : juce::AudioProcessor::wrapperType_Undefined);
        if (c.capture)
        {
            const juce::ScopedLock sl (p->musicCapture->lock);
            p->musicCapture->deviceList = { "Speakers", "CABLE Output" };
            p->musicCapture->systemOutputName = "Speakers";
            // The index is stored directly, which lets a row set 2 although the list has just two
            // names, 0 and 1.
            p->musicCapture->targetDeviceIndex.store (c.index);
        }
        const auto snapshot = roundTrip (p->buildRoutingSnapshot());
        const auto picked = part (snapshot, "music")["pickedDevice"];
        // Void and empty text both turn into an empty string, so the text comparison alone could
        // not tell null from "". Both checks are needed.
        EXPECT_EQ (picked.isVoid(), c.picked.isVoid());
        EXPECT_EQ (picked.toString(), c.picked.toString());
        EXPECT_EQ (part (snapshot, "devices")["systemOutput"].toString(), c.capture ? "Speakers" : "");
    }
}

TEST (PluginProcessorRoutingSnapshot, CaptureStateAndHeadphonePathTables)
{
    auto p = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);
    // The states 0 to 7 have names. A value outside them is given as its number in text, as with 9
    // and -1, so an unknown state can still be read from a stored snapshot.
    const std::pair<int, const char*> states[] = { { 0, "ok" },           { 1, "starting" },
                                                   { 2, "permissionDenied" }, { 3, "captureFailed" },
                                                   { 4, "noAudioData" },  { 5, "unsupported" },
                                                   { 6, "silentCapture" }, { 7, "waitingForApp" },
                                                   { 9, "9" },            { -1, "-1" } };
    for (const auto& [state, name] : states)
    {
        p->captureStatus.store (state);
        EXPECT_EQ (part (p->buildRoutingSnapshot(), "music")["state"].toString(), name) << state;
    }

    // Each route has its own path name, and route 0 is the one where the headphones have the same
    // balance as the mix.
    const std::tuple<int, const char*, bool> routes[] = { { 0, "finalMix", true },
                                                          { 1, "musicDirect", false },
                                                          { 2, "outputIsStream", false } };
    for (const auto& [route, path, same] : routes)
    {
        p->controls.outputRoute.store (route);
        const auto headphones = part (p->buildRoutingSnapshot(), "headphones");
        EXPECT_EQ (headphones["path"].toString(), path) << route;
        EXPECT_EQ ((bool) headphones["sameBalanceAsMix"], same) << route;
    }

    p->setMusicApp ("Spotify");
    EXPECT_EQ (part (p->buildRoutingSnapshot(), "music")["app"].toString(), "Spotify");
    // Until the meter reads, "balance" holds only "valid".
    EXPECT_EQ (juce::JSON::toString (part (p->buildRoutingSnapshot(), "balance"), true), "{\"valid\": false}");
}
