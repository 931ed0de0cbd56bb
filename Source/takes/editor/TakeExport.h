#pragma once

#include "takes/TakeAudio.h"
#include "takes/TakeEdit.h"
#include "takes/TakeFiles.h"
#include "takes/export/ExportFormats.h"

#include <atomic>
#include <memory>

struct LameApi;

// The take export free of the window: the loudness targets and their texts, the file-type sizes,
// the folder and name of the file, the take's files that an export must never replace, and the
// export job itself.
namespace takeexport
{
// The loudness targets of the export, in menu order: id, LUFS, untranslated label and detail.
struct LoudnessTarget
{
    int id;
    float lufs;
    const char* label;
    const char* detail;
};
extern const LoudnessTarget loudnessTargets[3];

// "Streaming" at or below -13.5, "Loud" at or below -10, else "Very loud" (translated).
juce::String loudnessLabel (float lufs);
// The label, two blanks and the whole LUFS in brackets: "Loud  (-11 LUFS)".
juce::String loudnessTargetText (float lufs);

// Whole KB below 1 MiB (at least 1), then MB and GB with one decimal.
juce::String formatByteSize (juce::int64 bytes);
// "mp3", "m4a" or "wav".
juce::String extensionFor (int format);

// The length of the kept range in seconds and the rate of the take: 0 s at 48000 Hz without audio.
std::pair<double, double> keptLengthAndRate (const TakeEdit& edit, const TakeAudio* audio);
// "about %size%" for the format (translated).
juce::String aboutSizeText (int format, const TakeEdit& edit, const TakeAudio* audio);
// The exported file's loudness: the estimate with the step to the target, or the target itself
// when a song colour brings the file there; -200 when there is nothing to measure.
double fileLoudness (const TakeEdit& edit, const TakeAudio& audio);
// "silent" at or below -70, else "file %lufs% LUFS" (translated).
juce::String fileLoudnessText (double lufs);

// The Downloads folder when it exists, else Documents.
juce::File exportFolder();
// The take's name without " # @ , ; : < > * ^ | ? \ /, cut to 128 characters with the extension
// kept; "Take" when nothing is left.
juce::File suggestedExportFile (const juce::File& folder, const juce::String& takeName, int format);
// The chosen file with the format's extension, keeping one that already is (in any case).
juce::File withFormatExtension (const juce::File& chosen, int format);
// True when the destination (links followed) is an existing file of the take: a stem, take.json
// or recording.json directly in it, or anything under "analysis" or "comp".
bool isPartOfTake (const juce::File& takeFolder, const juce::File& destination);
// The hidden file the export writes before it replaces the destination: "." + name + ".part".
juce::File partFileFor (const juce::File& destination);

// What an export job gets: copies only, and the two atomics it shares with the editor.
struct ExportRequest
{
    TakeFiles files;
    TakeEdit edit;
    std::shared_ptr<const TakeAudio> audio;
    int format = 0;
    juce::File destination;
    ExportTags tags;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    std::shared_ptr<std::atomic<float>> progress;
};

struct ExportResult
{
    bool ok = false, cancelled = false;
    juce::String error;
    juce::File destination;
};

// Mixes the take into the part file and moves it over the destination once it is complete; on
// failure or cancel only the part file goes, so an existing destination stays as it was.
ExportResult runExport (const ExportRequest& request, const LameApi& lame);
ExportResult runExport (const ExportRequest& request);
} // namespace takeexport
