/*
 * Checks the beat grid of a backing track at three levels: detection on raw samples, snapping a
 * time to the grid, and the grid of a take folder with its cache on disk. Detection runs on audio
 * made at a known tempo, so the expected beats follow from arithmetic. The take folder tests write
 * a short stereo click track, in some cases beside a recording.json, and compare the resulting
 * grid with that of a plain take. The cache tests edit the stored JSON between two runs, so the
 * returned times tell whether it was reused or rebuilt.
 */
#include "takes/analysis/Beats.h"

#include "support/ChildProcesses.h"
#include "support/MidiBacking.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

using timestretch::Beats;

namespace
{
// An old file is deleted first because juce::FileOutputStream appends to a file that exists. All
// channels get the same samples, so the average in readMono gives the mono signal back. The WAV is
// finished when the writer is destroyed on return. ASSERT_NE returns from the function it stands
// in, so this helper has to stay void.
void writeWav (const juce::File& file, const std::vector<float>& mono, double rate, int channels = 1)
{
    file.deleteFile();
    juce::AudioBuffer<float> b (channels, (int) mono.size());
    for (int c = 0; c < channels; ++c)
        b.copyFrom (c, 0, mono.data(), (int) mono.size());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}

// Decaying 1 kHz clicks on every beat.
std::vector<float> clickTrack (double bpm, double seconds, double rate)
{
    std::vector<float> x ((size_t) (seconds * rate), 0.0f);
    // 120 BPM gives 0.5 s per beat, which is 24000 samples at 48 kHz.
    const double period = 60.0 / bpm;
    for (double t = 0.0; t < seconds; t += period)
        for (int i = 0; i < (int) (0.03 * rate); ++i)
        {
            // Each click is rounded to a sample on its own, so rounding errors do not add up along
            // the track. A click lasts 30 ms, 1440 samples at 48 kHz, and the bound below cuts off
            // one that runs past the end.
            const size_t at = (size_t) std::lround (t * rate) + (size_t) i;
            if (at < x.size())
                x[at] += 0.6f * (float) (std::exp (-i / (0.004 * rate)) * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
        }
    return x;
}

// An unreadable file gives an empty vector and leaves rate as it was, so a caller has to check for
// empty before using the rate.
std::vector<float> readMono (const juce::File& wav, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    rate = reader->sampleRate;
    std::vector<float> mono ((size_t) b.getNumSamples(), 0.0f);
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            mono[(size_t) i] += b.getSample (c, i) / (float) b.getNumChannels();
    return mono;
}

// Share of the true beat times from `from` on that have a detected time within 30 ms.
double hitShare (const Beats& beats, double bpm, double from, double until)
{
    int hits = 0, count = 0;
    // The walk starts at 0 even when from is later, which keeps the beats on the written grid: at
    // 90 BPM and from 4.5, the first beat counted is the one at 4.67 s.
    for (double t = 0.0; t < until; t += 60.0 / bpm)
    {
        if (t < from)
            continue;
        ++count;
        hits += std::any_of (beats.times.begin(), beats.times.end(), [t] (double b) { return std::abs (b - t) <= 0.03; }) ? 1 : 0;
    }
    // A range without beats scores 0, so it fails a minimum share instead of passing it.
    return count > 0 ? (double) hits / count : 0.0;
}
} // namespace

// Backings at known tempi: the period, the grid against the written beats, the confidence; aubio's
// tempo reading of the same files goes to the log as a reference.
TEST (Beats, KnownTempi)
{
    mireltest::ScopedTempFolder temp ("mirel-beats");
    struct Case
    {
        const char* name;
        double bpm;
        bool click;
    };
    const Case cases[] = { { "drums and piano, 90 BPM", 90.0, false },
                           { "drums and piano, 120 BPM", 120.0, false },
                           { "drums and piano, 140 BPM", 140.0, false },
                           { "click track, 120 BPM", 120.0, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Two cases share 120 BPM; the suffix keeps their files apart.
        const auto wav = temp.folder.getChildFile (juce::String (c.bpm) + (c.click ? "-click" : "") + ".wav");
        if (c.click)
            writeWav (wav, clickTrack (c.bpm, 30.0, 48000.0), 48000.0);
        else
        {
            mireltest::Backing backing;
            backing.bpm = c.bpm;
            backing.chords = { { 60, 64, 67 }, { 57, 60, 64 }, { 65, 69, 72 }, { 67, 71, 74 } };
            // Four beats last 240 / bpm seconds, so this rounds 30 s up to whole bars: 11.25
            // becomes 12 at 90 BPM, and 17.5 becomes 18 at 140 BPM.
            backing.bars = (int) std::ceil (30.0 * c.bpm / 240.0);
            juce::String error;
            ASSERT_TRUE (mireltest::renderBacking (backing, wav, 48000.0, error)) << error;
        }
        double rate = 0.0;
        const auto mono = readMono (wav, rate);
        ASSERT_FALSE (mono.empty());
        const auto beats = timestretch::detectBeats (mono.data(), (int) mono.size(), rate);
        ASSERT_FALSE (beats.times.empty());
        // One percent is 5 ms at 120 BPM, tight enough to reject a reading at half or double the
        // tempo.
        EXPECT_NEAR (beats.period, 60.0 / c.bpm, 0.01 * 60.0 / c.bpm);
        EXPECT_GE (beats.confidence, 0.35f);
        // The first 4.5 s and the last half second are left out. For the 30 s click track that
        // leaves the 50 beats from 4.5 to 29 s, of which 45 must be hit.
        EXPECT_GE (hitShare (beats, c.bpm, 4.5, mono.size() / rate - 0.5), 0.9);

        EXPECT_TRUE (std::is_sorted (beats.times.begin(), beats.times.end()));

        const auto log = temp.folder.getChildFile ("aubio.txt");
        log.deleteFile();
        int code = -1;
        // Nothing is asserted about aubio: without a successful wait the line is just not printed.
        if (mireltest::waitFor (mireltest::spawn (juce::File ("/usr/bin/aubio"), { "tempo", "-i", wav.getFullPathName() }, {}, log),
                                60000, &code))
            std::printf ("%s: ours %.2f BPM (confidence %.2f), aubio tempo: %s\n", c.name, 60.0 / beats.period,
                         (double) beats.confidence, log.loadFileAsString().trim().toRawUTF8());
    }
}

TEST (Beats, SnapTable)
{
    Beats b;
    b.times = { 1.0, 1.5, 2.0, 2.5 };
    b.period = 0.5;
    struct Row
    {
        double t, snapped;
    };
    // Inside the grid a time moves to the nearest quarter of a beat, here 0.125 s: 1.6 lies
    // between 1.5 and 1.625 and goes to 1.625. A tie goes up, as 1.0625 does to 1.125. Times
    // before the first beat or after the last, such as 0.9 and 2.7, come back unchanged.
    for (const auto& r : { Row { 1.6, 1.625 }, Row { 0.9, 0.9 }, Row { 2.5, 2.5 }, Row { 2.7, 2.7 }, Row { 1.0, 1.0 },
                           Row { 1.06, 1.0 }, Row { 1.0625, 1.125 }, Row { 2.49, 2.5 } })
        EXPECT_DOUBLE_EQ (b.snap (r.t), r.snapped) << r.t;
    // Three beats are too few to snap to, even though 1.6 lies between two of them.
    Beats three = b;
    three.times.pop_back();
    EXPECT_EQ (three.snap (1.6), 1.6);
    // The beats alone are not enough either: a period of 0 also turns snapping off.
    Beats noPeriod = b;
    noPeriod.period = 0.0;
    EXPECT_EQ (noPeriod.snap (1.6), 1.6);
    EXPECT_TRUE (timestretch::detectBeats (nullptr, 0, 48000.0).times.empty());
}

namespace
{
struct TakeWithBacking
{
    // Members are initialised in the order they are declared, so temp has to come first: the paths
    // below are built from its folder.
    mireltest::ScopedTempFolder temp { "mirel-beats-take" };
    juce::File folder = temp.folder;
    juce::File backing = folder.getChildFile ("Backing.wav");
    juce::File cache = folder.getChildFile ("analysis/beats.json");

    explicit TakeWithBacking (double seconds = 12.0, const char* recording = nullptr)
    {
        writeWav (backing, clickTrack (120.0, seconds, 48000.0), 48000.0, 2);
        if (recording != nullptr)
            folder.getChildFile ("recording.json").replaceWithText (recording);
    }
};
} // namespace

// The take's grid: the dry lead, the latency lookup, short backings, the cache key.
TEST (Beats, TakeFolderTable)
{
    // The lambda lets the take go before its grid is used. This grid, from a take without a
    // recording.json, is the reference for the rest of the test.
    const auto plain = [] {
        TakeWithBacking take;
        return timestretch::analyseBeats (take.folder);
    }();
    ASSERT_GT (plain.times.size(), 10u);
    // The grid starts at its first point at or after 0 and sits on the clicks.
    EXPECT_LT (plain.times.front(), 0.5);
    for (double t : plain.times)
        EXPECT_NEAR (t, 0.5 * std::round (t / 0.5), 0.03);

    struct Case
    {
        const char* name;
        const char* recording;
        double offset; // seconds every time moves
    };
    // The lead is in samples and moves the grid earlier: 4800 at 48 kHz is 0.1 s. In the first row
    // start's 960 would give only 0.02 s, which shows that end wins. Unusable JSON counts as no
    // lead and is not an error.
    const Case cases[] = {
        { "end latency", R"({"start": {"latency": {"dryLeadSamples": 960}}, "end": {"latency": {"dryLeadSamples": 4800}}})", -0.1 },
        { "end without latency takes start's", R"({"start": {"latency": {"dryLeadSamples": 4800}}, "end": {"params": {}}})", -0.1 },
        { "no latency", R"({"start": {}, "end": {}})", 0.0 },
        { "not JSON", "{\"start\":", 0.0 },
        { "latency not an object", R"({"end": {"latency": 4800}})", 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TakeWithBacking take (12.0, c.recording);
        const auto b = timestretch::analyseBeats (take.folder);
        // The shift may not drop or add a point, not even where it takes a time below 0.
        ASSERT_EQ (b.times.size(), plain.times.size());
        for (size_t i = 0; i < b.times.size(); ++i)
            EXPECT_NEAR (b.times[i], plain.times[i] + c.offset, 1e-9);
        EXPECT_TRUE (take.cache.existsAsFile());
    }

    {
        SCOPED_TRACE ("under 4 s: the empty grid, still written");
        TakeWithBacking take (3.0);
        const auto b = timestretch::analyseBeats (take.folder);
        EXPECT_TRUE (b.times.empty());
        EXPECT_EQ (b.period, 0.0);
        EXPECT_EQ (b.confidence, 0.0f);
        EXPECT_TRUE (take.cache.existsAsFile());
    }
    {
        SCOPED_TRACE ("no backing");
        mireltest::ScopedTempFolder empty ("mirel-beats-none");
        EXPECT_TRUE (timestretch::analyseBeats (empty.folder).times.empty());
        // Without a backing nothing is written, not even the cache's folder.
        EXPECT_FALSE (empty.folder.getChildFile ("analysis").exists());
    }
    {
        SCOPED_TRACE ("the same key does not open the audio; touching the backing does");
        TakeWithBacking take;
        timestretch::analyseBeats (take.folder);
        const auto stored = take.cache.loadFileAsString();
        // The added time is a marker that detection could not produce. It goes in front because
        // stored times have to rise; anywhere else the grid would be rejected as damaged.
        take.cache.replaceWithText (stored.replace ("\"times\": [", "\"times\": [-7.5, "));
        EXPECT_EQ (timestretch::analyseBeats (take.folder).times.front(), -7.5);
        // The new modification time alone changes the key, as the audio stays the same. The
        // rebuilt grid therefore equals the plain one, and the marker is gone from the file too.
        ASSERT_TRUE (take.backing.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5)));
        EXPECT_NEAR (timestretch::analyseBeats (take.folder).times.front(), plain.times.front(), 1e-9);
        EXPECT_FALSE (take.cache.loadFileAsString().contains ("-7.5"));
    }
}

// Stored grids the snap could not use are analysed again; the file reads in Python.
TEST (Beats, DamagedCacheTable)
{
    TakeWithBacking take;
    const auto good = timestretch::analyseBeats (take.folder);
    const auto text = take.cache.loadFileAsString();
    juce::var parsed = juce::JSON::parse (text);
    const auto key = parsed.getProperty ("key", {}).toString();
    ASSERT_TRUE (key.startsWith ("1:" + juce::String (take.backing.getSize()) + ":"));
    ASSERT_TRUE (key.endsWith (":0"));

    // Rows built with this helper carry the valid key, so a rejection can come only from the rest
    // of the content.
    const auto keyed = [&key] (const juce::String& rest) { return "{\"key\": \"" + key + "\", " + rest + "}"; };
    const juce::String cases[] = {
        keyed ("\"times\": [2, 1, 3], \"period\": 0.5, \"confidence\": 0.9"),
        keyed ("\"times\": [1, 1, 3], \"period\": 0.5, \"confidence\": 0.9"),
        keyed ("\"times\": [1, 2, 3], \"period\": NaN, \"confidence\": 0.9"),
        keyed ("\"times\": [1, 2, 3], \"period\": \"0.5\", \"confidence\": 0.9"),
        keyed ("\"times\": [1, 2, 3], \"period\": 0.5"),
        keyed ("\"times\": {\"0\": 1}, \"period\": 0.5, \"confidence\": 0.9"),
        keyed ("\"times\": [1, \"2\", 3], \"period\": 0.5, \"confidence\": 0.9"),
        "{\"key\": 1, \"times\": [1, 2, 3], \"period\": 0.5, \"confidence\": 0.9}",
        "[1, 2, 3]",
    };
    // An accepted row would show at once, since its times are not those of the click track. Each
    // run must rebuild the grid, and the next row overwrites the cache again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.toStdString());
        take.cache.replaceWithText (c);
        const auto again = timestretch::analyseBeats (take.folder);
        EXPECT_EQ (again.times, good.times);
        EXPECT_EQ (again.period, good.period);
    }
    const auto out = take.folder.getChildFile ("python.txt");
    int code = -1;
    // This reads the cache left by the last rebuild. list(d) prints the names in stored order, so
    // the order of the fields is checked as well.
    ASSERT_TRUE (mireltest::waitFor (mireltest::spawn (juce::File ("/usr/bin/python3"),
                                                       { "-c", "import json,sys; d=json.load(open(sys.argv[1])); print(list(d), len(d['times']))",
                                                         take.cache.getFullPathName() },
                                                       {}, out),
                                     30000, &code));
    EXPECT_EQ (code, 0);
    EXPECT_EQ (out.loadFileAsString().trim(), "['key', 'times', 'period', 'confidence'] " + juce::String ((int) good.times.size()));
}

TEST (Beats, RecordedParams)
{
    struct Row
    {
        const char* recording;
        const char* expected; // the params as JSON
    };
    // End's params win over start's, but only if they are an object: the 3 in the second row falls
    // back to start. An array, broken JSON or a missing file gives an empty object.
    const Row rows[] = {
        { R"({"start": {"params": {"a": 1}}, "end": {"params": {"a": 2}}})", R"({"a": 2})" },
        { R"({"start": {"params": {"a": 1}}, "end": {"params": 3}})", R"({"a": 1})" },
        { R"({"start": {"params": [1]}})", "{}" },
        { "not json", "{}" },
        { nullptr, "{}" },
    };
    for (const auto& r : rows)
    {
        mireltest::ScopedTempFolder temp ("mirel-beats-params");
        if (r.recording != nullptr)
            temp.folder.getChildFile ("recording.json").replaceWithText (r.recording);
        const auto params = timestretch::readRecordedParams (temp.folder);
        EXPECT_TRUE (params.getDynamicObject() != nullptr);
        // Both sides go through the same one-line formatter, so spacing in the expected text does
        // not matter.
        EXPECT_EQ (juce::JSON::toString (params, true), juce::JSON::toString (juce::JSON::parse (r.expected), true))
            << (r.recording ? r.recording : "(none)");
    }
}
