// The export writers, checked with decoders of their own: round trips through outside tools, tags,
// the format table, determinism of the dither, and failures that must not pass as success.
#include "TempFolder.h"
#include "support/NoFileWrites.h"
#include "takes/export/AudioExporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace
{
// A stereo mix: a sine on each side (left 440 Hz, right 660 Hz) plus a little noise, with one
// sample at +1 on the left and one at -1 on the right.
struct Mix
{
    double rate;
    std::vector<float> left, right;
};

Mix fixtureMix (double rate, double seconds)
{
    Mix m { rate, {}, {} };
    const auto n = (size_t) (rate * seconds);
    m.left.resize (n);
    m.right.resize (n);
    juce::Random noise (7);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / rate;
        m.left[i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)) + 0.02f * (noise.nextFloat() - 0.5f);
        m.right[i] = (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 660.0 * t)) + 0.02f * (noise.nextFloat() - 0.5f);
    }
    m.left[n / 3] = 1.0f;
    m.right[n / 2] = -1.0f;
    return m;
}

// Writes the mix in blocks of 1, 511 and 8192 frames in turn; false when a write or finish fails.
bool exportMix (int format, const juce::File& path, const Mix& mix, const ExportTags& tags = {})
{
    juce::String error;
    auto writer = createExportWriter (format, path, mix.rate, tags, error);
    if (writer == nullptr)
    {
        ADD_FAILURE() << error;
        return false;
    }
    const int blocks[] = { 1, 511, 8192 };
    bool ok = true;
    for (size_t at = 0, b = 0; at < mix.left.size(); ++b)
    {
        const auto n = std::min ((size_t) blocks[b % 3], mix.left.size() - at);
        ok = writer->write (mix.left.data() + at, mix.right.data() + at, (int) n) && ok;
        at += n;
    }
    return writer->finish() && ok;
}

juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess p;
    if (! p.start (command))
        return "(could not start " + command[0] + ")";
    auto out = p.readAllProcessOutput();
    p.waitForProcessToFinish (60000);
    return out;
}

// Decodes a file to 32-bit float stereo at its own rate with sox.
std::vector<float> decodeWithSox (const juce::File& file, const juce::File& scratch)
{
    const auto raw = scratch.getChildFile (file.getFileNameWithoutExtension() + ".f32");
    run ({ "sox", file.getFullPathName(), "-t", "f32", "-e", "floating-point", "-c", "2", raw.getFullPathName() });
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

// Signal to error ratio of one channel of interleaved stereo against the mix, in dB.
double snrDb (const std::vector<float>& decoded, const std::vector<float>& original, int channel)
{
    double signal = 0.0, error = 0.0;
    for (size_t i = 0; i < original.size() && 2 * i + 1 < decoded.size(); ++i)
    {
        const double d = decoded[2 * i + (size_t) channel] - original[i];
        signal += (double) original[i] * original[i];
        error += d * d;
    }
    return 10.0 * std::log10 (signal / std::max (error, 1e-30));
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (ExportWriters, FormatTableLabelsAndEstimates)
{
    const char* labels[] = { "MP3 320 kbps - best quality", "MP3 192 kbps - smaller file", "M4A (AAC 192 kbps) - iPhone, Zalo, CapCut",
                             "WAV 24-bit - lossless, for editing", "WAV 16-bit - lossless, CD quality" };
    for (int f = 0; f < exportFormatCount; ++f)
        EXPECT_EQ (exportFormatNames (f), labels[f]);
    EXPECT_EQ (exportFormatNames (-1), "");
    EXPECT_EQ (exportFormatNames (5), "");
    const std::tuple<int, double, double, juce::int64> estimates[] = {
        { 0, 10.0, 48000.0, 4096 + 400000 },  { 1, 10.5, 48000.0, 4096 + 252000 }, { 2, 1.0 / 3.0, 44100.0, 4096 + 8000 },
        { 3, 10.0, 48000.0, 44 + 2880000 },   { 4, 0.5, 44100.0, 44 + 88200 },     { 4, 1.0 / 3.0, 44100.0, 44 + 58800 },
        { 9, 100.0, 48000.0, 4096 },          { -1, 1.0, 48000.0, 4096 },
    };
    for (const auto& [format, seconds, rate, bytes] : estimates)
        EXPECT_EQ (estimateExportBytes (format, seconds, rate), bytes) << format << " " << seconds;
}

TEST (ExportWriters, RoundTripTable)
{
    mireltest::ScopedTempFolder temp ("export-round-trip");
    struct Row
    {
        int format;
        double rate;
        bool tags;
        double minSnrDb;
    };
    const Row rows[] = {
        { 3, 48000.0, false, 90.0 }, { 3, 44100.0, true, 90.0 }, { 4, 48000.0, true, 75.0 }, { 4, 44100.0, false, 75.0 },
    };
    const ExportTags tags { juce::CharPointer_UTF8 ("Bài ca đêm khuya"), juce::CharPointer_UTF8 ("Mai Trâm"), "Live take" };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.format) + " at " + juce::String (row.rate) + (row.tags ? " with tags" : ""));
        const auto mix = fixtureMix (row.rate, 10.0);
        const auto file = temp.folder.getChildFile ("export " + juce::String (row.format) + "-" + juce::String ((int) row.rate) + ".wav");
        ASSERT_TRUE (exportMix (row.format, file, mix, row.tags ? tags : ExportTags {}));

        const auto decoded = decodeWithSox (file, temp.folder);
        EXPECT_EQ (decoded.size(), mix.left.size() * 2) << "every frame, no more";
        EXPECT_GE (snrDb (decoded, mix.left, 0), row.minSnrDb) << "left stays left";
        EXPECT_GE (snrDb (decoded, mix.right, 1), row.minSnrDb) << "right stays right";

        const auto probe = run ({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate:format_tags",
                                  "-of", "default=noprint_wrappers=1", file.getFullPathName() });
        EXPECT_TRUE (probe.contains (row.format == 3 ? "codec_name=pcm_s24le" : "codec_name=pcm_s16le")) << probe;
        EXPECT_TRUE (probe.contains ("channels=2")) << probe;
        EXPECT_TRUE (probe.contains ("sample_rate=" + juce::String ((int) row.rate))) << probe;
        // ffprobe names INAM and IART title and artist, and CMNT by its own name.
        const juce::String expectedTags[] = { "TAG:title=" + tags.title, "TAG:artist=" + tags.artist, "TAG:CMNT=" + tags.comment };
        for (const auto& tag : expectedTags)
            EXPECT_EQ (probe.contains (tag), row.tags) << tag << "\n" << probe;
    }
}

TEST (ExportWriters, WavDitherIsTheSameEveryTimeAnd24BitHasNone)
{
    mireltest::ScopedTempFolder temp ("export-wav-dither");
    const auto mix = fixtureMix (48000.0, 1.0);
    const auto a = temp.folder.getChildFile ("a.wav"), b = temp.folder.getChildFile ("b.wav");
    ASSERT_TRUE (exportMix (4, a, mix));
    ASSERT_TRUE (exportMix (4, b, mix));
    EXPECT_EQ (bytesOf (a), bytesOf (b)) << "two 16-bit exports of one mix";

    // The plain conversions of the framework's writer, without dither.
    const auto plain = [&] (int bits) {
        juce::MemoryBlock bytes;
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 2, bits, {}, 0));
            const float* channels[] = { mix.left.data(), mix.right.data() };
            writer->writeFromFloatArrays (channels, 2, (int) mix.left.size());
        }
        return bytes;
    };
    EXPECT_NE (bytesOf (a), plain (16)) << "the 16-bit export is dithered";
    const auto c = temp.folder.getChildFile ("c.wav");
    ASSERT_TRUE (exportMix (3, c, mix));
    EXPECT_EQ (bytesOf (c), plain (24)) << "the 24-bit export is the plain conversion";

    // A second export to the same path leaves exactly the second file.
    const auto shorter = fixtureMix (48000.0, 0.25);
    ASSERT_TRUE (exportMix (4, a, shorter));
    ASSERT_TRUE (exportMix (4, b.getSiblingFile ("d.wav"), shorter));
    EXPECT_EQ (bytesOf (a), bytesOf (b.getSiblingFile ("d.wav")));
}

TEST (ExportWriters, FailuresAreReportedNeverPassedAsSuccess)
{
    mireltest::ScopedTempFolder temp ("export-failures");
    const auto mix = fixtureMix (48000.0, 10.0);
    for (int format : { 3, 4 })
    {
        SCOPED_TRACE (format);
        // A file size limit below the file's size (about 2.9 MB and 1.9 MB).
        const auto limited = temp.folder.getChildFile ("limited.wav");
        {
            mireltest::NoFileWrites limit (true, 1000000);
            EXPECT_FALSE (exportMix (format, limited, mix));
        }
        // A full disk.
        EXPECT_FALSE (exportMix (format, juce::File ("/dev/full"), mix));
    }

    // The way to the file is cleared only of a file, a link or an empty folder.
    const auto target = temp.folder.getChildFile ("keep/take.wav");
    ASSERT_TRUE (target.getChildFile ("inside.txt").create());
    juce::String error;
    EXPECT_EQ (createExportWriter (4, target, 48000.0, {}, error), nullptr);
    EXPECT_EQ (error, "Can't create " + target.getFullPathName());
    EXPECT_TRUE (target.getChildFile ("inside.txt").existsAsFile()) << "a folder that is not empty stays";

    const auto outside = temp.folder.getChildFile ("outside.wav");
    ASSERT_TRUE (outside.replaceWithText ("not mine"));
    const auto link = temp.folder.getChildFile ("link.wav");
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (exportMix (4, link, fixtureMix (48000.0, 0.1)));
    EXPECT_EQ (outside.loadFileAsString(), "not mine") << "a link's target is neither deleted nor written";
    EXPECT_FALSE (link.isSymbolicLink());

    const auto blocked = temp.folder.getChildFile ("file");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    EXPECT_EQ (createExportWriter (3, blocked.getChildFile ("sub/take.wav"), 48000.0, {}, error), nullptr);
    EXPECT_EQ (error, "Can't create folder " + blocked.getChildFile ("sub").getFullPathName());
}
