// The take export without the window: names, folders, refused files, the texts of the bar, and
// whole exports of a real two-line take decoded again by ffmpeg.
#include "takes/editor/TakeExport.h"

#include "I18n.h"
#include "takes/TakeFiles.h"
#include "takes/export/LameLibrary.h"
#include "takes/export/MasterColour.h"

#include "support/Loudness.h"
#include "support/MidiBacking.h"
#include "support/PrivateHome.h"
#include "support/ProgramOutput.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScopedTmpfs.h"
#include "support/SungVoice.h"
#include "support/TempFolder.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace takeexport;

// The format numbers here are indexes into one list used by the whole export: 0 and 1 give .mp3, 2
// gives .m4a, 3 and 4 give .wav. Most checks are tables of an input and the exact text or name
// expected for it.
TEST (TakeExport, NamesExtensionsAndTexts)
{
    // True selects English, which the literal texts below need. The language is shared by the
    // whole process, so the test puts it back to English after its Vietnamese part.
    i18n::setLanguage (true);
    const juce::File folder ("/tmp/exports");
    const juce::String longName = juce::String::repeatedString ("a", 200);
    const std::tuple<juce::String, int, juce::String> names[] = {
        { "Song: take 2?", 0, "Song take 2.mp3" },
        { "\"#@,;:<>*^|?\\/x", 3, "x.wav" },
        { "???", 0, "Take.mp3" },
        { "  ", 2, "Take.m4a" },
        { juce::String::fromUTF8 ("Trống Cơm (live)"), 2, juce::String::fromUTF8 ("Trống Cơm (live).m4a") },
        { longName, 1, juce::String::repeatedString ("a", 124) + ".mp3" },
    };
    for (const auto& [take, format, expected] : names)
    {
        const auto file = suggestedExportFile (folder, take, format);
        EXPECT_EQ (file.getFileName(), expected) << take;
        EXPECT_EQ (file.getParentDirectory(), folder);
        // The limit counts the extension too: 200 letters are cut to 124, and the 4 characters of
        // ".mp3" bring the name to 128.
        EXPECT_LE (file.getFileName().length(), 128);
    }

    // An extension that already fits the format is kept as typed, whatever its case, so "x.MP3"
    // stays for formats 0 and 1. Any other one is replaced, and that goes for whatever follows the
    // last dot: "my.song" as WAV becomes "my.wav".
    const std::tuple<const char*, int, const char*> extensions[] = {
        { "song", 0, "song.mp3" },  { "x.MP3", 0, "x.MP3" },     { "x.MP3", 1, "x.MP3" },   { "x.txt", 3, "x.wav" },
        { "x.wav", 4, "x.wav" },    { "x.mp3", 2, "x.m4a" },     { "my.song", 3, "my.wav" }, { "x.M4A", 2, "x.M4A" },
    };
    for (const auto& [chosen, format, expected] : extensions)
        EXPECT_EQ (withFormatExtension (folder.getChildFile (chosen), format), folder.getChildFile (expected)) << chosen;
    // The part file is a hidden neighbour of the destination, in the same folder. The export tests
    // below use this name to look for leftovers.
    EXPECT_EQ (partFileFor (folder.getChildFile ("x.wav")), folder.getChildFile (".x.wav.part"));

    // Kilobytes are cut to whole numbers and never go below 1: 2047 / 1024 is 1.99 and shows as 1
    // KB. Megabytes and gigabytes are rounded to one decimal. The unit is chosen from the bytes
    // before rounding, so one byte short of a gigabyte reads 1024.0 MB and not 1.0 GB.
    const std::pair<juce::int64, const char*> sizes[] = {
        { 0, "1 KB" },          { 2047, "1 KB" },           { 2048, "2 KB" },       { 4096, "4 KB" },
        { 1048575, "1023 KB" }, { 1048576, "1.0 MB" },      { 9961472, "9.5 MB" },  { 1073741823, "1024.0 MB" },
        { 1073741824, "1.0 GB" }, { 3758096384LL, "3.5 GB" },
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ (formatByteSize (bytes), text) << bytes;

    // The number is cut toward zero, not rounded: -13.5 shows as -13 and -9.99 as -9. The word
    // follows the exact value, so -10 is still "Loud" while -9.99 is already "Very loud".
    const std::pair<float, const char*> targets[] = {
        { -14.0f, "Streaming  (-14 LUFS)" }, { -13.5f, "Streaming  (-13 LUFS)" }, { -11.0f, "Loud  (-11 LUFS)" },
        { -10.0f, "Loud  (-10 LUFS)" },      { -9.99f, "Very loud  (-9 LUFS)" },  { -9.0f, "Very loud  (-9 LUFS)" },
    };
    for (const auto& [lufs, text] : targets)
        EXPECT_EQ (loudnessTargetText (lufs), text) << lufs;
    // -70 is the floor that reads as silence. Other values are rounded to one decimal, unlike the
    // target text above: -13.96 becomes -14.0.
    EXPECT_EQ (fileLoudnessText (-70.0), "silent");
    EXPECT_EQ (fileLoudnessText (-13.96), "file -14.0 LUFS");

    i18n::setLanguage (false);
    EXPECT_TRUE (loudnessTargetText (-9.0f).endsWith ("  (-9 LUFS)")) << "the brackets are not translated";
    EXPECT_NE (loudnessTargetText (-9.0f), "Very loud  (-9 LUFS)");
    i18n::setLanguage (true);

    // Without audio the sizes are of an empty file at 48000 Hz.
    EXPECT_EQ (aboutSizeText (0, TakeEdit(), nullptr), "about 4 KB");
    EXPECT_EQ (keptLengthAndRate (TakeEdit(), nullptr), std::make_pair (0.0, 48000.0));
}

// Downloads when it exists, else Documents, both as the XDG user-dirs file names them.
TEST (TakeExport, FolderIsDownloadsElseDocuments)
{
    // The test writes its own .config/user-dirs.dirs and creates folders, so it needs a home of
    // its own instead of the user's.
    const auto home = mireltest::makePrivateHome ("/tmp/export-home-XXXXXX");
    ASSERT_NE (home, juce::File());
    {
        // The guards cover the two variables until the end of this block. They only set them to an
        // empty text, so the unsetenv calls then remove them, leaving user-dirs.dirs as the source
        // of the folder names.
        mireltest::ScopedEnvironmentVariable downloads ("XDG_DOWNLOAD_DIR", "");
        mireltest::ScopedEnvironmentVariable documents ("XDG_DOCUMENTS_DIR", "");
        ::unsetenv ("XDG_DOWNLOAD_DIR");
        ::unsetenv ("XDG_DOCUMENTS_DIR");
        const auto dls = home.getChildFile (juce::String::fromUTF8 ("Tải về"));
        const auto docs = home.getChildFile (juce::String::fromUTF8 ("Tài liệu"));
        // The entries hold $HOME, quotes, a space and accented letters, so the lookup has to
        // expand the variable and read the names as UTF-8.
        ASSERT_TRUE (home.getChildFile (".config/user-dirs.dirs")
                         .replaceWithText (juce::String::fromUTF8 ("XDG_DOWNLOAD_DIR=\"$HOME/Tải về\"\n"
                                                                   "XDG_DOCUMENTS_DIR=\"$HOME/Tài liệu\"\n")));
        // The order matters: with only Documents on disk the fallback is chosen, although the file
        // names a Downloads folder. Once that folder is created the answer changes, so
        // exportFolder has to look again at every call.
        ASSERT_TRUE (docs.createDirectory());
        EXPECT_EQ (exportFolder(), docs) << "Downloads is missing";
        ASSERT_TRUE (dls.createDirectory());
        EXPECT_EQ (exportFolder(), dls);
    }
    home.deleteRecursively();
}

// Exporting over a file the take is made of would destroy the recording, so isPartOfTake has to
// recognise such files under whatever path they are reached. Earlier exports saved in the take's
// folder are not part of it and may be replaced.
TEST (TakeExport, TheTakesOwnFilesAreRefused)
{
    mireltest::ScopedTempFolder temp ("export-own");
    const auto take = temp.folder.getChildFile ("Take 1");
    for (const char* name : { "Mix.wav", "Vocal (dry).wav", "Vocal (processed).wav", "Backing.wav", "take.json",
                              "recording.json", "analysis/Vocal (edited).wav", "analysis/notes.json", "comp/comp-1.wav",
                              "Old export.mp3", "Old export.wav" })
        ASSERT_TRUE (take.getChildFile (name).getParentDirectory().createDirectory()
                     && take.getChildFile (name).replaceWithText ("x"));
    const auto elsewhere = temp.folder.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto link = elsewhere.getChildFile ("song.wav");
    // song.wav in the other folder now leads to the take's backing. Writing through it would
    // overwrite Backing.wav, so the row for it expects a refusal although neither its name nor its
    // folder belongs to the take.
    ASSERT_TRUE (take.getChildFile ("Backing.wav").createSymbolicLink (link, true));
    // A second path to the whole take folder, so comparing the path texts alone would miss that
    // "Take link/Vocal (dry).wav" is the take's own vocal.
    const auto takeLink = temp.folder.getChildFile ("Take link");
    ASSERT_TRUE (take.createSymbolicLink (takeLink, true));
    // The name of a take file outside the take: the name alone must not cause a refusal.
    ASSERT_TRUE (elsewhere.getChildFile ("Mix.wav").replaceWithText ("x"));

    // Paths in the temporary folder, and whether an export there is refused.
    const std::pair<const char*, bool> rows[] = {
        { "Take 1/Mix.wav", true },           { "Take 1/Vocal (dry).wav", true },     { "Take 1/Backing.wav", true },
        { "Take 1/take.json", true },         { "Take 1/recording.json", true },      { "Take 1/analysis/Vocal (edited).wav", true },
        { "Take 1/analysis/notes.json", true }, { "Take 1/comp/comp-1.wav", true },   { "Elsewhere/song.wav", true },
        { "Take link/Vocal (dry).wav", true }, { "Take link/analysis/../Mix.wav", true }, { "Take 1/MIX.WAV", false },
        { "Take 1/New export.mp3", false },   { "Take 1/Old export.mp3", false },     { "Take 1/analysis/new.wav", false },
        { "Take 1/Old export.wav", false },
        { "Elsewhere/Mix.wav", false },       { "Elsewhere/new.wav", false },
    };
    // Being inside the take's folder isn't enough either. "Old export.wav" exists there and is
    // allowed, and so is a new name under analysis. "MIX.WAV" is allowed as well, since it is a
    // different name from "Mix.wav" when case counts.
    for (const auto& [path, refused] : rows)
        EXPECT_EQ (isPartOfTake (take, temp.folder.getChildFile (path)), refused) << path;
}

namespace
{
// The takes are written at this rate and ffmpeg decodes to it, so peakBetween can turn seconds
// into sample positions without asking the file.
constexpr double rate = 48000.0;

// A take of a sung voice (four notes, 8.4 s) over a MIDI backing that ends after 4 s: Vocal
// (processed).wav and Backing.wav, both stereo 24-bit.
bool makeSungTake (const juce::File& take, juce::String& error)
{
    const auto voice = mireltest::sungPhrase (rate, { 220.0, 262.0, 294.0, 330.0 }, 30.0, 1.6, 0.4);
    const auto rendered = take.getChildFile ("backing-render.wav");
    mireltest::Backing backing;
    backing.chords = { { 57, 60, 64 }, { 53, 57, 60 } };
    backing.bars = 2;
    if (! take.createDirectory() || ! mireltest::renderBacking (backing, rendered, rate, error))
        return false;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (rendered));
    if (reader == nullptr)
    {
        error = "can't read the backing";
        return false;
    }
    const int n = (int) voice.size();
    // Both lines get the length of the voice, 8.4 s or 403200 samples. A new AudioBuffer isn't
    // zeroed, so the music is cleared first: the read below fills only the samples the render has,
    // and the rest must be silence.
    juce::AudioBuffer<float> music (2, n), vocal (2, n);
    music.clear();
    reader->read (&music, 0, (int) juce::jmin ((juce::int64) n, reader->lengthInSamples), 0, true, true);
    // The reader holds the render open, so it goes before the file is deleted. Deleting it leaves
    // only the two real lines in the take's folder.
    reader.reset();
    rendered.deleteFile();
    for (int c = 0; c < 2; ++c)
        vocal.copyFrom (c, 0, voice.data(), n);
    mireltest::saveWav (take.getChildFile ("Vocal (processed).wav"), vocal, rate, 24);
    mireltest::saveWav (take.getChildFile ("Backing.wav"), music, rate, 24);
    return true;
}

// The file decoded by ffmpeg to interleaved stereo floats at the take's rate.
std::vector<float> decodeWithFfmpeg (const juce::File& file, const juce::File& scratch)
{
    // Forcing raw 32-bit floats, two channels and a fixed rate gives every format the same layout,
    // so the checks need no knowledge of the codec. If ffmpeg writes nothing, the result is an
    // empty vector and the frame count check fails.
    const auto raw = scratch.getChildFile (file.getFileName() + ".f32");
    mireltest::programOutput ({ "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-f", "f32le", "-ac", "2", "-ar",
                                juce::String ((int) rate), raw.getFullPathName() });
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    raw.deleteFile();
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

// Times count from the start of the exported file, not of the take. The conversion to whole frames
// comes before the doubling, so the range starts on a left sample. The end is limited to the data,
// and a range past it gives 0.
float peakBetween (const std::vector<float>& interleaved, double from, double to)
{
    float peak = 0.0f;
    for (auto i = (size_t) (from * rate) * 2; i < juce::jmin (interleaved.size(), (size_t) (to * rate) * 2); ++i)
        peak = juce::jmax (peak, std::abs (interleaved[i]));
    return peak;
}

// The meter wants one array per channel, so the interleaved samples are split first; an odd last
// sample would be dropped.
double loudnessOf (const std::vector<float>& interleaved)
{
    const size_t n = interleaved.size() / 2;
    std::vector<float> left (n), right (n);
    for (size_t i = 0; i < n; ++i)
    {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
    }
    return mireltest::integratedLoudness (left.data(), right.data(), (int) n, rate);
}
} // namespace

// Trim, fades and a silence after the music has ended, evened out to -14 LUFS, in every format.
TEST (TakeExport, EveryFormatDecodesToTheKeptRangeAtTheTarget)
{
    // The backing is rendered with FluidSynth and the MP3 formats need LAME, which is looked up at
    // run time. Without either the test fails at once with the cause, instead of later in an
    // export.
    const auto missing = mireltest::fluidSynthMissing();
    ASSERT_TRUE (missing.isEmpty()) << missing;
    ASSERT_NE (lameLibrary().lame_init, nullptr);
    mireltest::ScopedTempFolder temp ("export-sung");
    const auto take = temp.folder.getChildFile ("Sung take");
    juce::String error;
    ASSERT_TRUE (makeSungTake (take, error)) << error;

    // Edit times are take times. The file starts at 0.2 s of the take, so the silence from 6.6 to
    // 7.6 s lies at 6.4 to 7.4 s in the file.
    TakeEdit edit;
    edit.in = 0.2;
    edit.out = 8.2;
    edit.fadeIn = 0.3;
    edit.fadeOut = 0.5;
    edit.addSilence (6.6, 7.6);
    edit.normalize = true;
    edit.targetLufs = -14.0f;
    const auto files = resolveTakeFiles (take);
    ASSERT_TRUE (files.hasLines());
    auto audio = std::make_shared<TakeAudio>();
    ASSERT_TRUE (loadTakeAudio (*audio, files, error, {}, {})) << error;
    const double shown = fileLoudness (edit, *audio);
    // 8.0 s at 48000 Hz is 384000 frames. The difference of two decimal fractions may fall just
    // below 8, so the product is rounded; cutting it could lose a frame.
    const auto kept = (size_t) std::llround ((edit.out - edit.in) * rate);

    for (int format = 0; format < exportFormatCount; ++format)
    {
        SCOPED_TRACE (exportFormatNames (format));
        ExportRequest request;
        request.files = files;
        request.edit = edit;
        request.audio = audio;
        request.format = format;
        request.destination = temp.folder.getChildFile ("Sung take." + extensionFor (format));
        request.tags = { "Sung take", {}, "Recorded with Mirel Studio" };
        // A fresh flag and progress for each format: a progress of 1 left over from the previous
        // export would otherwise satisfy the check below.
        request.cancelFlag = std::make_shared<std::atomic<bool>> (false);
        request.progress = std::make_shared<std::atomic<float>> (0.0f);
        const auto result = runExport (request);
        ASSERT_TRUE (result.ok) << result.error;
        EXPECT_FALSE (result.cancelled);
        EXPECT_FLOAT_EQ (request.progress->load(), 1.0f);
        EXPECT_FALSE (partFileFor (request.destination).exists());

        // Indexed by format. The two MP3 formats share a codec, while the two WAV formats differ
        // in bit depth, 24 and 16.
        const char* codecs[] = { "mp3", "mp3", "aac", "pcm_s24le", "pcm_s16le" };
        EXPECT_EQ (mireltest::programOutput ({ "ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                               request.destination.getFullPathName() })
                       .trim(),
                   codecs[format]);
        // The title in every format but M4A, the comment in MP3.
        if (format != 2)
        {
            EXPECT_TRUE (mireltest::programOutput ({ "ffprobe", "-v", "error", "-show_entries", "format_tags=title,comment", "-of",
                                                     "csv=p=0", request.destination.getFullPathName() })
                             .trim()
                             .startsWith (format <= 1 ? "Sung take,Recorded with Mirel Studio" : "Sung take"));
        }
        const auto decoded = decodeWithFfmpeg (request.destination, temp.folder);
        const size_t frames = decoded.size() / 2;
        // WAV and MP3 must give all 384000 frames exactly. For MP3 that needs the encoder's delay
        // and padding recorded in the file, so that ffmpeg can trim them. M4A may be off by one
        // AAC frame, 1024 samples.
        EXPECT_NEAR ((double) frames, (double) kept, format == 2 ? 1024.0 : 0.0);
        // The silence lies after the music, so the file is silent there (its edges ramp).
        EXPECT_LT (peakBetween (decoded, 6.5, 7.3), 0.003f);
        // At 5.2 to 6.2 s of the take the backing has ended and the voice still sounds. This shows
        // that the quiet window above comes from the silence and not from an empty export.
        EXPECT_GT (peakBetween (decoded, 5.0, 6.0), 0.05f);
        const double measured = loudnessOf (decoded);
        EXPECT_NEAR (measured, -14.0, 0.5);
        EXPECT_NEAR (shown, measured, 1.0) << "the bar's file loudness";
    }

    // Failures name the file the user chose; a cancel before the first block leaves nothing.
    ExportRequest request;
    request.files = files;
    request.edit = edit;
    request.audio = audio;
    request.format = 3;
    request.cancelFlag = std::make_shared<std::atomic<bool>> (false);
    request.destination = temp.folder.getChildFile ("song.wav");
    // A folder now sits at the part file's path, so the export can't create its file there.
    // create() makes the parent folders too, and the file inside keeps the folder from being
    // empty.
    const auto inTheWay = partFileFor (request.destination).getChildFile ("kept.txt");
    ASSERT_TRUE (inTheWay.create());
    auto result = runExport (request);
    EXPECT_FALSE (result.ok);
    EXPECT_EQ (result.error, "Can't create " + request.destination.getFullPathName());
    // Tidying up after the failure must not delete what the export didn't make.
    EXPECT_TRUE (inTheWay.existsAsFile());
    EXPECT_FALSE (request.destination.exists());
    // Another name, since the part path of song.wav is still blocked and would fail before the
    // cancel could be seen.
    request.destination = temp.folder.getChildFile ("cancelled.wav");
    // Set before the run, so the export meets the cancel at its first look. A cancelled export
    // counts as not ok, with the extra flag to tell it from a failure.
    request.cancelFlag->store (true);
    result = runExport (request);
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.cancelled);
    EXPECT_EQ (result.error, "Cancelled");
    EXPECT_FALSE (request.destination.exists());
    EXPECT_FALSE (partFileFor (request.destination).exists());
}

// One take goes through a series of edits, each changing the one before, so the order of the steps
// matters. Without a colour the value is an estimate from the edit; with normalising on and an
// active colour it is the target itself.
TEST (TakeExport, TheFileLoudnessIsTheTargetOnlyUnderASongColour)
{
    mireltest::ScopedTempFolder temp ("export-loudness");
    const auto take = temp.folder.getChildFile ("Noise");
    ASSERT_TRUE (take.createDirectory());
    auto noise = mireltest::stereoNoise (8000 * 6, 0.05f, 3);
    mireltest::saveWav (take.getChildFile ("Mix.wav"), noise, 8000.0, 16);
    TakeAudio audio;
    juce::String error;
    ASSERT_TRUE (loadTakeAudio (audio, resolveTakeFiles (take), error, {}, {})) << error;

    TakeEdit edit;
    edit.normalize = false;
    const double plain = fileLoudness (edit, audio);
    // The estimate includes the level match, which is not part of the file, so it is taken off and
    // the normalise gain added.
    EXPECT_NEAR (plain, audio.estimateLoudness (edit) - audio.levelMatchDb + normaliseGainDb (audio, edit), 1e-9);
    edit.normalize = true;
    edit.targetLufs = -9.0f;
    const double evened = fileLoudness (edit, audio);
    EXPECT_NEAR (evened, -9.0, 0.2) << "the normalise step reaches the target on the estimate";

    // The step is measured with the lines at 0 dB, so a line turned down lands below the target.
    edit.lineGainDb[0] = -3.0f;
    edit.targetLufs = -14.0f;
    EXPECT_NEAR (fileLoudness (edit, audio), -17.0, 0.3);
    MasterColour colour;
    colour.preset = 2;
    colour.amount = 0.0f;
    edit.master = masterColourToVar (colour);
    EXPECT_NEAR (fileLoudness (edit, audio), -17.0, 0.3) << "a colour at amount 0 shows the estimate";
    colour.amount = 40.0f;
    edit.master = masterColourToVar (colour);
    // Compared exactly: with the colour active the target is shown as it is, and the line's -3 dB
    // no longer moves it.
    EXPECT_EQ (fileLoudness (edit, audio), -14.0);
    // The colour is still set here. With normalising off there is no target to show, so the value
    // returns to the plain estimate.
    edit.normalize = false;
    edit.lineGainDb[0] = 0.0f;
    EXPECT_NEAR (fileLoudness (edit, audio), plain, 1e-9);

    // Mix.wav is the take's only line, so muting it leaves nothing to hear.
    edit.lineMuted[0] = true;
    EXPECT_EQ (fileLoudnessText (fileLoudness (edit, audio)), TRANS ("silent"));
}

// An export whose writes fail (the destination's disk is full) keeps the file exported there
// before, byte for byte, and leaves no part file.
TEST (TakeExport, AFailedExportKeepsTheOlderFile)
{
    // Only the destination is on this 262144-byte disk; the take lies in the ordinary temporary
    // folder. Four seconds of 24-bit stereo need 4 * 48000 * 6 = 1152000 bytes, so the export
    // can't fit.
    mireltest::ScopedTmpfs disk ("export-full", 256 << 10);
    if (! disk.mounted)
        GTEST_SKIP() << disk.error;
    const auto take = disk.temp.folder.getChildFile ("Take");
    juce::AudioBuffer<float> mix (2, (int) rate * 4);
    for (int i = 0; i < mix.getNumSamples(); ++i)
        mix.setSample (0, i, 0.25f * std::sin ((float) i * 0.05f)), mix.setSample (1, i, mix.getSample (0, i));
    take.createDirectory();
    mireltest::saveWav (take.getChildFile ("Mix.wav"), mix, rate, 24);
    juce::String error;
    const auto files = resolveTakeFiles (take);
    auto audio = std::make_shared<TakeAudio>();
    ASSERT_TRUE (loadTakeAudio (*audio, files, error, {}, {})) << error;

    const auto older = disk.folder.getChildFile ("Take.wav");
    // Written before the disk is filled, as there would be no room for it afterwards.
    ASSERT_TRUE (older.replaceWithText ("the export of yesterday"));
    disk.fillUp ("filler");
    ExportRequest request;
    request.files = files;
    request.audio = audio;
    request.format = 3;
    // The destination already exists, so opening or emptying it before the new audio is complete
    // would lose the old export.
    request.destination = older;
    request.cancelFlag = std::make_shared<std::atomic<bool>> (false);
    const auto result = runExport (request);
    EXPECT_FALSE (result.ok);
    EXPECT_FALSE (result.error.isEmpty());
    EXPECT_EQ (older.loadFileAsString(), "the export of yesterday");
    EXPECT_FALSE (partFileFor (older).exists());
}
