/*
 * Turns a take into an audio file and supplies the texts, sizes and names that go with it. The
 * small functions work out from the edit and the audio what the export will give; runExport does
 * the work on a request that carries its own copies. Blocks go from renderTakeMix to the export
 * writer, which fills the hidden part file, and that file replaces the destination at the end.
 * While this runs, the cancel flag comes in from the caller and the progress value goes out.
 */
#include "takes/editor/TakeExport.h"

#include "I18n.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/SafePaths.h"
#include "takes/TakeMixer.h"
#include "takes/TakeScan.h"
#include "takes/editor/TakeEditGestures.h"
#include "takes/export/AudioExporter.h"
#include "takes/export/LameLibrary.h"
#include "takes/export/MasterColour.h"

namespace takeexport
{
const LoudnessTarget loudnessTargets[3] = {
    { 1, -14.0f, NEEDS_TRANS ("Streaming"), NEEDS_TRANS ("Spotify, YouTube, TikTok: no level change there") },
    { 2, -11.0f, NEEDS_TRANS ("Loud"), NEEDS_TRANS ("Next to songs shared in chats and on Facebook") },
    { 3, -9.0f, NEEDS_TRANS ("Very loud"), NEEDS_TRANS ("Like released songs; the limiter works harder") },
};

juce::String loudnessLabel (float lufs)
{
    // The limits lie between the values of the table, so -14, -11 and -9 each get their own label.
    if (lufs <= -13.5f)
        return TRANS ("Streaming");
    return lufs <= -10.0f ? TRANS ("Loud") : TRANS ("Very loud");
}

juce::String loudnessTargetText (float lufs)
{
    return loudnessLabel (lufs) + "  (" + juce::String ((int) lufs) + " LUFS)";
}

juce::String formatByteSize (juce::int64 bytes)
{
    constexpr juce::int64 mib = 1048576, gib = 1073741824;
    // Whole division drops the rest: 3000 bytes give 2 KB, and anything under 2048, even 0, gives
    // 1 KB.
    if (bytes < mib)
        return juce::String (bytes >= 2048 ? bytes / 1024 : 1) + " KB";
    if (bytes < gib)
        return juce::String ((double) bytes / (double) mib, 1) + " MB";
    return juce::String ((double) bytes / (double) gib, 1) + " GB";
}

juce::String extensionFor (int format)
{
    if (format == 2)
        return "m4a";
    // A format number not named here counts as mp3.
    return format == 3 || format == 4 ? "wav" : "mp3";
}

std::pair<double, double> keptLengthAndRate (const TakeEdit& edit, const TakeAudio* audio)
{
    if (audio == nullptr || audio->sampleRate <= 0.0)
        return { 0.0, 48000.0 };
    const auto [start, end] = takegestures::keptRange (edit, (double) audio->lengthSamples / audio->sampleRate);
    return { end - start, audio->sampleRate };
}

juce::String aboutSizeText (int format, const TakeEdit& edit, const TakeAudio* audio)
{
    const auto [seconds, rate] = keptLengthAndRate (edit, audio);
    return TRANS ("about %size%").replace ("%size%", formatByteSize (estimateExportBytes (format, seconds, rate)));
}

double fileLoudness (const TakeEdit& edit, const TakeAudio& audio)
{
    const double estimate = audio.estimateLoudness (edit);
    if (estimate <= -200.0)
        return -200.0;
    // The level match is taken out and the normalising gain added: an estimate of -18 with a match
    // of 2 and a gain of 6 gives -14.
    const double e = estimate - audio.levelMatchDb + normaliseGainDb (audio, edit);
    const auto colour = parseMasterColour (edit.master);
    // At or below -70 the value stays as it is, so that fileLoudnessText still says silent and not
    // the target.
    if (edit.normalize && colour.preset != 0 && colour.amount > 0.0f && e > -70.0)
        return edit.targetLufs;
    return e;
}

juce::String fileLoudnessText (double lufs)
{
    if (lufs <= -70.0)
        return TRANS ("silent");
    return TRANS ("file %lufs% LUFS").replace ("%lufs%", juce::String (lufs, 1));
}

juce::File exportFolder()
{
    const auto downloads = mirel::platform::downloadsFolder();
    return downloads.isDirectory() ? downloads : mirel::platform::documentsFolder();
}

juce::File suggestedExportFile (const juce::File& folder, const juce::String& takeName, int format)
{
    constexpr int longest = 128;
    const auto extension = extensionFor (format);
    auto stem = takeName.removeCharacters ("\"#@,;:<>*^|?\\/").trim();
    // The limit counts the dot and the extension: with mp3 the stem may have 124 characters. The
    // cut can leave a blank at the end, hence the second trim.
    if (stem.length() + 1 + extension.length() > longest)
        stem = stem.substring (0, longest - 1 - extension.length()).trimEnd();
    if (stem.isEmpty())
        stem = "Take";
    return folder.getChildFile (stem + "." + extension);
}

juce::File withFormatExtension (const juce::File& chosen, int format)
{
    const auto extension = extensionFor (format);
    if (chosen.getFileExtension().equalsIgnoreCase ("." + extension))
        return chosen;
    return chosen.withFileExtension (extension);
}

bool isPartOfTake (const juce::File& takeFolder, const juce::File& destination)
{
    const auto root = mirel::platform::realPathOf (takeFolder);
    const auto real = mirel::platform::realPathOf (destination);
    // An empty path from either call, or a destination outside the folder, counts as not part of
    // the take.
    if (root == juce::File() || real == juce::File() || ! real.isAChildOf (root))
        return false;
    const auto relative = real.getRelativePathFrom (root);
    if (relative.startsWith ("analysis/") || relative.startsWith ("comp/"))
        return true;
    // Other subfolders are free: exports/take.json is not one of the take's own files.
    if (relative.containsChar ('/'))
        return false;
    // Directly in the folder only the take's own files: a file exported there earlier may be replaced.
    return relative == "take.json" || relative == "recording.json" || takes::takeStemNames().contains (relative);
}

juce::File partFileFor (const juce::File& destination)
{
    // A sibling, so the replace at the end stays within one folder.
    return destination.getSiblingFile ("." + destination.getFileName() + ".part");
}

ExportResult runExport (const ExportRequest& request, const LameApi& lame)
{
    ExportResult result;
    result.destination = request.destination;
    const auto cancelled = [&request] { return request.cancelFlag != nullptr && request.cancelFlag->load(); };
    const auto part = partFileFor (request.destination);
    juce::String error;
    bool ok = false;
    if (request.audio == nullptr)
        error = TRANS ("This take has no audio file");
    else if (auto writer = createExportWriter (request.format, part, request.audio->sampleRate, request.tags, error, lame))
    {
        // The progress callback also carries the cancel: it returns false once the flag is set. A
        // mix that returns false, for whatever reason, never reaches the destination.
        const bool mixed = renderTakeMix (
            request.files, request.edit, *request.audio,
            [&writer] (const float* left, const float* right, int n) { return writer->write (left, right, n); },
            [&] (double done) {
                if (request.progress != nullptr)
                    request.progress->store ((float) done);
                return ! cancelled();
            },
            error);
        // Called after a failed mix too. The writer is then destroyed before the part file is
        // moved or deleted, so it can't still be holding the file.
        const bool finished = writer->finish();
        writer.reset();
        ok = mixed && finished && mirel::platform::replaceFileAtomically (part, request.destination);
        // Only a complete mix gets this text; a failed one keeps the error already set.
        if (mixed && ! ok)
            error = TRANS ("Can't write the file");
    }
    if (! ok)
        part.deleteFile();
    // The user knows the file by its own name, not by the hidden one.
    result.error = error.replace (part.getFullPathName(), request.destination.getFullPathName());
    result.ok = ok;
    // Read again here and independent of ok: a flag set after the last callback gives a finished
    // file with both true.
    result.cancelled = cancelled();
    return result;
}

ExportResult runExport (const ExportRequest& request)
{
    return runExport (request, lameLibrary());
}
} // namespace takeexport
