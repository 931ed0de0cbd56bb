// The export writers, checked with decoders of their own: round trips through outside tools, tags,
// the format table, determinism of the dither, and failures that must not pass as success.
#include "TempFolder.h"
#include "support/NoFileWrites.h"
#include "support/ProgramOutput.h"
#include "I18n.h"
#include "dsp/CheckedAudioReader.h"
#include "takes/export/AudioExporter.h"
#include "takes/export/LameLibrary.h"
#include "takes/export/Mp3Writer.h"
#include "platform/FfmpegLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace
{
// A stereo mix: a sine on each side (left 440 Hz, right 660 Hz) plus a little noise, with one
// sample at +1 on the left and one at -1 on the right.
struct Mix
{
    // Frames per second. Both channels have the same length, which exportMix relies on when it
    // steps through them by the size of the left one.
    double rate;
    std::vector<float> left, right;
};

// The sides differ in pitch and level, so a writer that swapped or merged the channels would fail
// the signal to error checks.
Mix fixtureMix (double rate, double seconds)
{
    Mix m { rate, {}, {} };
    const auto n = (size_t) (rate * seconds);
    m.left.resize (n);
    m.right.resize (n);
    // A fixed seed gives the same mix in every run, so the thresholds are met or missed
    // repeatably.
    juce::Random noise (7);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / rate;
        m.left[i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t)) + 0.05f * (noise.nextFloat() - 0.5f);
        m.right[i] = (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 660.0 * t)) + 0.05f * (noise.nextFloat() - 0.5f);
    }
    // Full scale is the hard case for integer samples, whose range ends one step short of +1. If
    // this sample wrapped to -1, the error would be 2 squared, 4, against a signal of about 60000
    // over ten seconds at 48 kHz: some 42 dB, well under both WAV limits.
    m.left[n / 3] = 1.0f;
    m.right[n / 2] = -1.0f;
    return m;
}

// Writes the mix in blocks of 1, 511 and 8192 frames in turn; false when a write or finish fails
// (or, when made to fail, the writer is not made at all).
bool exportMix (int format, const juce::File& path, const Mix& mix, const ExportTags& tags = {}, bool madeToFail = false)
{
    juce::String error;
    auto writer = createExportWriter (format, path, mix.rate, tags, error);
    // No writer is a test failure by itself unless the caller expected it; either way the result
    // is false.
    if (writer == nullptr)
    {
        if (! madeToFail)
            ADD_FAILURE() << error;
        return false;
    }
    // A single frame, an odd count and a large block, so the encoders have to carry frames over
    // from one call to the next. The last block is cut to what is left.
    const int blocks[] = { 1, 511, 8192 };
    bool ok = true;
    for (size_t at = 0, b = 0; at < mix.left.size(); ++b)
    {
        const auto n = std::min ((size_t) blocks[b % 3], mix.left.size() - at);
        // The write stands before ok, so it is still called after an earlier one has failed, and a
        // later success cannot hide that failure.
        ok = writer->write (mix.left.data() + at, mix.right.data() + at, (int) n) && ok;
        at += n;
    }
    // Finish comes first for the same reason: it has to run even when a write went wrong.
    return writer->finish() && ok;
}

juce::String run (const juce::StringArray& command) { return mireltest::programOutput (command); }

// Decodes a file to 32-bit float stereo at its own rate with sox.
std::vector<float> decodeWithSox (const juce::File& file, const juce::File& scratch)
{
    // Sox drops the extension here while the ffmpeg helper keeps it and adds its own, so two
    // decodings of one file do not overwrite each other.
    const auto raw = scratch.getChildFile (file.getFileNameWithoutExtension() + ".f32");
    run ({ "sox", file.getFullPathName(), "-t", "f32", "-e", "floating-point", "-c", "2", raw.getFullPathName() });
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    // A file that is missing or empty gives no samples, which the frame count of the caller then
    // reports.
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

std::vector<float> rawFloats (const juce::File& raw)
{
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

// Decodes to 32-bit float stereo with the ffmpeg command (at the file's own rate).
std::vector<float> decodeWithFfmpeg (const juce::File& file, const juce::File& scratch)
{
    const auto raw = scratch.getChildFile (file.getFileName() + ".ffmpeg.f32");
    // Two channels are forced here, so a mono file would go unnoticed; that is why the round trip
    // asks ffprobe for the channel count. The bytes are copied as they are, which needs a
    // little-endian machine.
    run ({ "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-f", "f32le", "-ac", "2", raw.getFullPathName() });
    return rawFloats (raw);
}

// Decodes AAC with faad, to a 16-bit WAV read back by sox.
std::vector<float> decodeWithFaad (const juce::File& file, const juce::File& scratch)
{
    const auto wav = scratch.getChildFile (file.getFileName() + ".faad.wav");
    run ({ "faad", "-q", "-o", wav.getFullPathName(), file.getFullPathName() });
    return decodeWithSox (wav, scratch);
}

// Decodes MP3 with libmpg123 through the program's own reader (gapless).
std::vector<float> decodeWithMpg123 (const juce::File& file)
{
    juce::AudioFormatManager formats;
    mirel::audio::registerReadableFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // An empty result counts as zero frames, so an unreadable file fails in the checks of the
    // caller.
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    std::vector<float> samples ((size_t) buffer.getNumSamples() * 2);
    // Interleaves the channels as the other decoders do: the right sample of frame 3 lands at
    // index 7.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            samples[(size_t) (2 * i + c)] = buffer.getSample (c, i);
    return samples;
}

// The shift of the decoded left channel against the original, -2048..2048 frames: the one with
// the least error over a stretch one second in (the noise tells the periods of the sine apart).
int lagOf (const std::vector<float>& decoded, const std::vector<float>& original, int rate)
{
    // A positive result means the decoded sound comes late: frame i of the original is found at i
    // + lag.
    int best = 0;
    double bestError = 1e300;
    for (int lag = -2048; lag <= 2048; ++lag)
    {
        double error = 0.0;
        // Starting one second in keeps i + lag above zero for the smallest lag, and needs an
        // original longer than a second plus 8192 frames. A lag is given up as soon as it is no
        // better than the best so far, which keeps 4097 tries affordable.
        for (int i = rate; i < rate + 8192 && error < bestError; ++i)
        {
            const auto j = (size_t) (i + lag);
            // A frame past the end costs a full error of 1, so a short decoding cannot win by
            // having little to compare. With nothing decoded each lag would add up to 8192, the
            // first one stays the best, and -2048 fails the limit in the round trip.
            const double d = 2 * j < decoded.size() ? decoded[2 * j] - original[(size_t) i] : 1.0;
            error += d * d;
        }
        if (error < bestError)
        {
            bestError = error;
            best = lag;
        }
    }
    return best;
}

// Signal to error ratio of one channel of interleaved stereo against the mix, in dB.
double snrDb (const std::vector<float>& decoded, const std::vector<float>& original, int channel, int lag = 0)
{
    double signal = 0.0, error = 0.0;
    // Leaves out 2048 frames at both ends, where codecs settle, and so keeps i + lag from going
    // below zero for the lags that lagOf can return.
    for (size_t i = 2048; i + 2048 < original.size(); ++i)
    {
        const auto j = (size_t) ((juce::int64) i + lag);
        if (2 * j + 1 >= decoded.size())
            break;
        const double d = decoded[2 * j + (size_t) channel] - original[i];
        signal += (double) original[i] * original[i];
        error += d * d;
    }
    // The lower bound avoids a division by zero when the samples match exactly. An error with a
    // hundredth of the signal's power gives 20 dB.
    return 10.0 * std::log10 (signal / std::max (error, 1e-30));
}

// A missing file gives an empty block, and two of those would compare equal, so the tests assert
// each export before comparing its bytes.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (ExportWriters, FormatTableLabelsAndEstimates)
{
    // The place in this array is the format number used throughout these tests: 0 and 1 are MP3, 2
    // is M4A, 3 and 4 are WAV.
    const char* labels[] = { "MP3 320 kbps - best quality", "MP3 192 kbps - smaller file", "M4A (AAC 192 kbps) - iPhone, Zalo, CapCut",
                             "WAV 24-bit - lossless, for editing", "WAV 16-bit - lossless, CD quality" };
    for (int f = 0; f < exportFormatCount; ++f)
        EXPECT_EQ (exportFormatNames (f), labels[f]);
    // Translated before the rate goes in.
    i18n::applyTranslation (false);
    EXPECT_EQ (exportFormatNames (2), juce::String (juce::CharPointer_UTF8 ("M4A (AAC 192 kbps) - cho iPhone, Zalo, CapCut")));
    EXPECT_EQ (exportFormatNames (4), juce::String (juce::CharPointer_UTF8 ("WAV 16-bit - không nén, chất lượng CD")));
    // The language is shared by the whole process, so it is put back for the tests that follow.
    i18n::applyTranslation (true);
    EXPECT_EQ (exportFormatNames (2), labels[2]);
    EXPECT_EQ (exportFormatNames (-1), "");
    EXPECT_EQ (exportFormatNames (5), "");
    // Compressed formats are bit rate times seconds over 8 plus 4096: 320 kbps for 10 s is 400000.
    // WAV is frames times frame size plus a 44 byte header: 480000 frames of 6 bytes are 2880000.
    // A third of a second at 44.1 kHz must give all 14700 frames despite the inexact fraction.
    // Unknown formats give just the 4096.
    const std::tuple<int, double, double, juce::int64> estimates[] = {
        { 0, 10.0, 48000.0, 4096 + 400000 },  { 1, 10.5, 48000.0, 4096 + 252000 }, { 2, 1.0 / 3.0, 44100.0, 4096 + 8000 },
        { 3, 10.0, 48000.0, 44 + 2880000 },   { 4, 0.5, 44100.0, 44 + 88200 },     { 4, 1.0 / 3.0, 44100.0, 44 + 58800 },
        { 9, 100.0, 48000.0, 4096 },          { -1, 1.0, 48000.0, 4096 },
    };
    for (const auto& [format, seconds, rate, bytes] : estimates)
        EXPECT_EQ (estimateExportBytes (format, seconds, rate), bytes) << format << " " << seconds;
}

// Runs five formats at two rates, with and without tags, through decoders and ffprobe. The arrays
// below are all indexed by format number.
TEST (ExportWriters, RoundTripTable)
{
    mireltest::ScopedTempFolder temp ("export-round-trip");
    const ExportTags tags { juce::CharPointer_UTF8 ("Bài ca đêm khuya"), juce::CharPointer_UTF8 ("Mai Trâm"), "Live take" };
    const char* extensions[] = { ".mp3", ".mp3", ".m4a", ".wav", ".wav" };
    const char* codecs[] = { "mp3", "mp3", "aac", "pcm_s24le", "pcm_s16le" };
    // The lossy formats only have to be clearly the same sound. 16-bit WAV gets a lower limit than
    // 24-bit because its steps are coarser and it is dithered.
    const double minSnrDb[] = { 20.0, 20.0, 20.0, 90.0, 75.0 };
    const int kbps[] = { 320, 192, 192, 0, 0 };
    for (int format = 0; format < exportFormatCount; ++format)
        for (double rate : { 44100.0, 48000.0 })
            for (bool withTags : { false, true })
            {
                const auto what = juce::String (format) + " at " + juce::String (rate) + (withTags ? " with tags" : "");
                SCOPED_TRACE (what.toStdString());
                const auto mix = fixtureMix (rate, 10.0);
                // The name tells format, rate and tags apart, so no export overwrites another, and
                // its space checks that such paths reach the tools whole.
                const auto file = temp.folder.getChildFile ("export " + what.replace (" ", "-") + extensions[format]);
                ASSERT_TRUE (exportMix (format, file, mix, withTags ? tags : ExportTags {}));

                std::vector<std::pair<const char*, std::vector<float>>> decodings;
                // The lossy files go through two independent decoders each, so a file that only
                // one of them accepts does not pass.
                if (format >= 3)
                    decodings = { { "sox", decodeWithSox (file, temp.folder) } };
                else if (format == 2)
                    decodings = { { "ffmpeg", decodeWithFfmpeg (file, temp.folder) }, { "faad", decodeWithFaad (file, temp.folder) } };
                else
                    decodings = { { "mpg123", decodeWithMpg123 (file) }, { "ffmpeg", decodeWithFfmpeg (file, temp.folder) } };
                for (const auto& [decoder, decoded] : decodings)
                {
                    SCOPED_TRACE (decoder);
                    const auto frames = (juce::int64) decoded.size() / 2, expected = (juce::int64) mix.left.size();
                    // AAC may be off by one codec frame of 1024. MP3 must be exact, which works
                    // only if the file tells the decoder how much padding to drop.
                    EXPECT_LE (std::abs (frames - expected), format == 2 ? 1024 : 0) << frames << " frames: every one, no more";
                    // WAV is compared without a search, so any shift shows up as error. For MP3
                    // the search runs, but must find 0.
                    const int lag = format >= 3 ? 0 : lagOf (decoded, mix.left, (int) rate);
                    EXPECT_LE (std::abs (lag), format == 2 ? 1024 : 0);
                    EXPECT_GE (snrDb (decoded, mix.left, 0, lag), minSnrDb[format]) << "left stays left";
                    EXPECT_GE (snrDb (decoded, mix.right, 1, lag), minSnrDb[format]) << "right stays right";
                }

                const auto probe = run ({ "ffprobe", "-v", "error", "-show_entries",
                                          "stream=codec_name,channels,sample_rate,bit_rate:format_tags", "-of",
                                          "default=noprint_wrappers=1", file.getFullPathName() });
                // The line break after the name keeps a longer codec name with the same beginning
                // from matching.
                EXPECT_TRUE (probe.contains ("codec_name=" + juce::String (codecs[format]) + "\n")) << probe;
                EXPECT_TRUE (probe.contains ("channels=2")) << probe;
                EXPECT_TRUE (probe.contains ("sample_rate=" + juce::String ((int) rate))) << probe;
                if (kbps[format] > 0)
                {
                    // The margin is 5 percent: 9600 either way for 192 kbps.
                    const auto bitRate = probe.fromFirstOccurrenceOf ("bit_rate=", false, false).getIntValue();
                    EXPECT_NEAR (bitRate, kbps[format] * 1000, kbps[format] * 50) << probe;
                }
                if (format == 2)
                {
                    EXPECT_TRUE (probe.contains ("TAG:major_brand=M4A ")) << probe;
                }
                // MP3: TIT2, TPE1 and COMM; M4A: the iTunes-style ©nam, ©ART and ©cmt; WAV: INAM, IART and
                // CMNT (which ffprobe names by itself).
                const juce::String expectedTags[] = { "TAG:title=" + tags.title, "TAG:artist=" + tags.artist,
                                                      (format >= 3 ? "TAG:CMNT=" : "TAG:comment=") + tags.comment };
                // Compared with withTags and not just expected, so an export without tags must
                // also show none of these texts.
                for (const auto& tag : expectedTags)
                    EXPECT_EQ (probe.contains (tag), withTags) << tag << "\n" << probe;
            }
}

// MP3 has no rate above 48 kHz, so the writer halves it: 192000 frames become 96000, give or take
// one MP3 frame of 1152. AAC export refuses the rate with a message instead.
TEST (ExportWriters, NinetySixKilohertz)
{
    mireltest::ScopedTempFolder temp ("export-96k");
    const auto mix = fixtureMix (96000.0, 2.0);
    const auto mp3 = temp.folder.getChildFile ("take.mp3");
    ASSERT_TRUE (exportMix (0, mp3, mix));
    const auto probe = run ({ "ffprobe", "-v", "error", "-show_entries", "stream=sample_rate", "-of", "default=noprint_wrappers=1",
                              mp3.getFullPathName() });
    EXPECT_TRUE (probe.contains ("sample_rate=48000")) << probe;
    const auto frames = (juce::int64) decodeWithMpg123 (mp3).size() / 2;
    EXPECT_LE (std::abs (frames - (juce::int64) mix.left.size() / 2), 1152) << frames;

    juce::String error;
    const auto m4a = temp.folder.getChildFile ("take.m4a");
    EXPECT_EQ (createExportWriter (2, m4a, 96000.0, {}, error), nullptr);
    EXPECT_EQ (error, "Can't create " + m4a.getFullPathName() + " - AAC needs 44.1 or 48 kHz");
}

TEST (ExportWriters, LameLoaderTable)
{
    mireltest::ScopedTempFolder temp ("export-lame");
    // Two small libraries made for this test, their paths set by the build: one lacks a required
    // function, the other only the optional tag functions.
    const juce::String noFlush (MIREL_LAME_STUB_NO_FLUSH), noUtf16 (MIREL_LAME_STUB_NO_UTF16);
    const auto system = loadLame ({ "libmp3lame.so.0" });
    ASSERT_NE (system.lame_init, nullptr) << "the system's LAME";
    EXPECT_NE (system.id3tag_set_comment_utf16, nullptr);

    struct Row
    {
        const char* what;
        juce::StringArray candidates;
        const char* path; // the one taken, or "" for none
    };
    // Candidates are tried in order and the first with all required functions wins. In the fourth
    // row the path does not exist, the name is unknown and the stub is incomplete, so nothing is
    // left and the path stays empty.
    const Row rows[] = {
        { "a library without lame_encode_flush is skipped", { noFlush, "libmp3lame.so.0" }, "libmp3lame.so.0" },
        { "one without the UTF-16 tag functions is taken", { noUtf16, "libmp3lame.so.0" }, MIREL_LAME_STUB_NO_UTF16 },
        { "the first that fits wins", { "libmp3lame.so.0", noUtf16 }, "libmp3lame.so.0" },
        { "nothing loadable", { temp.folder.getChildFile ("libmp3lame.so.0").getFullPathName(), "libno-such-lame.so.0", noFlush }, "" },
        { "no candidates", {}, "" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto api = loadLame (row.candidates);
        EXPECT_EQ (api.path, row.path);
        // The first character of the expected path is zero just when no library should be taken,
        // and then the function pointers must be null too.
        EXPECT_EQ (api.lame_init != nullptr, *row.path != 0);
        EXPECT_EQ (api.id3tag_set_textinfo_utf16 != nullptr, *row.path != 0 && juce::String (row.path) != noUtf16);
    }

    // Without a usable LAME the factory says so, and makes no file.
    const LameApi none;
    juce::String notFound;
    const auto notMade = temp.folder.getChildFile ("none.mp3");
    // The empty record takes the place of the shared LAME, so the missing library can be tried on
    // a machine that has one.
    EXPECT_EQ (createExportWriter (0, notMade, 48000.0, {}, notFound, none), nullptr);
    EXPECT_EQ (notFound, "MP3 encoder (LAME) not found. Reinstall Mirel Studio or export M4A / WAV.");
    EXPECT_FALSE (notMade.exists());

    // The stub without tag functions still makes a whole MP3, without the tags.
    const auto lame = loadLame ({ noUtf16 });
    const auto file = temp.folder.getChildFile ("untagged.mp3");
    juce::String error;
    const auto mix = fixtureMix (48000.0, 1.0);
    {
        // Made directly, with this library and this stream, where the other tests use the factory.
        // Title, artist and comment are passed although the library cannot write them: they must
        // be dropped without an error. The braces end the writer before the file is read back.
        auto writer = Mp3Writer::create (lame, std::make_unique<mirel::platform::CheckedFileOutputStream> (file), file, 48000.0, 192,
                                         { "Title", "Artist", "Comment" }, error);
        ASSERT_NE (writer, nullptr) << error;
        EXPECT_TRUE (writer->write (mix.left.data(), mix.right.data(), (int) mix.left.size()));
        EXPECT_TRUE (writer->finish());
    }
    // Losing the tags must not cost the exact length.
    EXPECT_EQ ((juce::int64) decodeWithMpg123 (file).size() / 2, (juce::int64) mix.left.size());
    const auto probe = run ({ "ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=noprint_wrappers=1",
                              file.getFullPathName() });
    EXPECT_FALSE (probe.contains ("Title") || probe.contains ("Artist") || probe.contains ("Comment")) << probe;

    // The candidates: beside this module, then the plain name; a stub in the working folder
    // changes nothing.
    const auto candidates = findLameLibrary();
    ASSERT_EQ (candidates.size(), 2);
    EXPECT_EQ (candidates[0], juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("libmp3lame.so.0").getFullPathName());
    EXPECT_EQ (candidates[1], "libmp3lame.so.0");
    // Plants the incomplete stub under the plain library name in the folder that is about to
    // become the working one.
    ASSERT_TRUE (juce::File (noFlush).copyFileTo (temp.folder.getChildFile ("libmp3lame.so.0")));
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (temp.folder.setAsCurrentWorkingDirectory());
    EXPECT_EQ (findLameLibrary(), candidates);
    // The planted stub has no lame_encode_flush, so finding the function proves that another
    // library was loaded.
    EXPECT_NE (loadLame (findLameLibrary()).lame_encode_flush, nullptr);
    // The working folder belongs to the whole process, so it is put back for the other tests and
    // before the temporary folder goes.
    previous.setAsCurrentWorkingDirectory();
    EXPECT_NE (lameLibrary().lame_init, nullptr);
    EXPECT_EQ (&lameLibrary(), &lameLibrary()) << "loaded once";
}

// The tag functions take 16-bit units without a length, so the text needs its closing zero, even
// when it is empty.
TEST (ExportWriters, Utf16TextsHaveAByteOrderMarkAndAnEnd)
{
    EXPECT_EQ (toUtf16WithBom (""), (std::vector<unsigned short> { 0xfeff, 0 }));
    EXPECT_EQ (toUtf16WithBom (juce::CharPointer_UTF8 ("Bài")), (std::vector<unsigned short> { 0xfeff, 'B', 0xe0, 'i', 0 }));
    // A character beyond 16 bits becomes two units: 0x3c shifted left by 10, plus 0x3b5, plus
    // 0x10000 gives 0x1f3b5.
    EXPECT_EQ (toUtf16WithBom (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5")), (std::vector<unsigned short> { 0xfeff, 0xd83c, 0xdfb5, 0 }));
}

// Equal bytes in two exports mean the dither noise starts from the same state each time and does
// not depend on the clock or on earlier exports.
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
            // The writer owns the stream and completes the header when it is destroyed, so it has
            // to go out of scope before the bytes are returned.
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
    // The whole files are compared, so the header has to match the framework's as well as the
    // samples.
    EXPECT_EQ (bytesOf (c), plain (24)) << "the 24-bit export is the plain conversion";

    // A second export to the same path leaves exactly the second file.
    const auto shorter = fixtureMix (48000.0, 0.25);
    // The first file held 192000 bytes of samples and this one holds 48000, so an old tail left in
    // place would show up against the fresh file.
    ASSERT_TRUE (exportMix (4, a, shorter));
    ASSERT_TRUE (exportMix (4, b.getSiblingFile ("d.wav"), shorter));
    EXPECT_EQ (bytesOf (a), bytesOf (b.getSiblingFile ("d.wav")));
}

TEST (ExportWriters, FailuresAreReportedNeverPassedAsSuccess)
{
    mireltest::ScopedTempFolder temp ("export-failures");
    // Ten seconds make even the smallest format larger than the limit set below.
    const auto mix = fixtureMix (48000.0, 10.0);
    for (int format : { 0, 1, 2, 3, 4 })
    {
        SCOPED_TRACE (format);
        // A file size limit below the file's size (from 240 kB for MP3 192 to 2.9 MB for 24-bit WAV).
        const auto limited = temp.folder.getChildFile ("limited.wav");
        {
            // Lives in a block of its own, so the limit is gone again before the rest of the test
            // writes files.
            mireltest::NoFileWrites limit (true, 200000);
            EXPECT_FALSE (exportMix (format, limited, mix, {}, true));
        }
        // A full disk.
        EXPECT_FALSE (exportMix (format, juce::File ("/dev/full"), mix, {}, true));
        // Every write to this Linux device fails for lack of space. Clearing up after a failed
        // export must remove only ordinary files.
        EXPECT_TRUE (juce::File ("/dev/full").exists()) << "a device is not deleted";
    }

    // The way to the file is cleared only of a file, a link or an empty folder.
    const auto target = temp.folder.getChildFile ("keep/take.wav");
    // Makes a folder with the very name the export wants, and a file inside it.
    ASSERT_TRUE (target.getChildFile ("inside.txt").create());
    juce::String error;
    EXPECT_EQ (createExportWriter (4, target, 48000.0, {}, error), nullptr);
    EXPECT_EQ (error, "Can't create " + target.getFullPathName());
    EXPECT_TRUE (target.getChildFile ("inside.txt").existsAsFile()) << "a folder that is not empty stays";

    const auto outside = temp.folder.getChildFile ("outside.wav");
    ASSERT_TRUE (outside.replaceWithText ("not mine"));
    const auto link = temp.folder.getChildFile ("link.wav");
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // The link itself is replaced by an ordinary file, so the export never goes through it to the
    // file it points at.
    ASSERT_TRUE (exportMix (4, link, fixtureMix (48000.0, 0.1)));
    EXPECT_EQ (outside.loadFileAsString(), "not mine") << "a link's target is neither deleted nor written";
    EXPECT_FALSE (link.isSymbolicLink());

    const auto blocked = temp.folder.getChildFile ("file");
    // An ordinary file stands where a parent folder would have to be made.
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    EXPECT_EQ (createExportWriter (3, blocked.getChildFile ("sub/take.wav"), 48000.0, {}, error), nullptr);
    EXPECT_EQ (error, "Can't create folder " + blocked.getChildFile ("sub").getFullPathName());
}

// FFmpeg is loaded whole or not at all: a record that says loaded has every function, one that
// does not has none.
TEST (ExportWriters, FfmpegLoaderTable)
{
    using namespace mirel::platform;
    // The order matters to the rows below: avformat, avcodec, avutil, swscale.
    const auto built = ffmpegLibraryNames();
    ASSERT_EQ (built.size(), 4);
    EXPECT_TRUE (built[0].startsWith ("libavformat.so.")) << built[0];
    EXPECT_TRUE (built[3].startsWith ("libswscale.so.")) << built[3];
    struct Row
    {
        const char* what;
        juce::StringArray names;
        bool loaded;
    };
    // Looking up a function in a loaded library also searches the libraries it depends on, so
    // avformat brings in avcodec and avutil. Nothing here brings in swscale, so it has to be
    // named. The last row repeats a good library, which shows that the count alone is enough to
    // refuse.
    const Row rows[] = {
        { "the libraries of the build", built, true },
        { "avformat and swscale find the rest among their own", { built[0], built[3] }, true },
        { "without swscale its scaling functions are missing", { built[0], built[1], built[2] }, false },
        { "a library that is not there", { built[0], "libavcodec.so.1", built[2], built[3] }, false },
        { "avutil alone lacks the codec and file functions", { built[2] }, false },
        { "no libraries", {}, false },
        { "more libraries than there are slots", { built[0], built[1], built[2], built[3], built[3] }, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto api = loadFfmpeg (row.names);
        EXPECT_EQ (api.loaded, row.loaded);
        int set = 0, all = 0;
// Runs once for each function in the loader's own list, so one added there is counted here without
// a change. The sum must be all of them or none; a half-filled record would mean a call through a
// null pointer later.
#define MIREL_COUNT_SLOT(name) ++all, set += api.name != nullptr ? 1 : 0;
        MIREL_FFMPEG_FUNCTIONS (MIREL_COUNT_SLOT)
#undef MIREL_COUNT_SLOT
        EXPECT_EQ (set, row.loaded ? all : 0);
    }
    EXPECT_TRUE (ffmpegLibrary().loaded);
    EXPECT_EQ (&ffmpegLibrary(), &ffmpegLibrary()) << "loaded once";
}
