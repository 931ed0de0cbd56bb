/*
 * Clears the target path, creates its folder and builds the writer for one of the five export
 * formats. createExportWriter picks a builder by format index. The MP3 and WAV builders open a
 * checked stream and hand it to their writer, while the M4A builder has the platform open a sink
 * from the path. A failure comes back as null with a text in error; by then the old file has
 * already been removed.
 */
#include "takes/export/AudioExporter.h"
#include "takes/export/M4aWriter.h"
#include "takes/export/Mp3Writer.h"
#include "takes/export/WavWriter.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Clears the way for the new file: a regular file or a link is removed (never a link's target),
// a folder only when it is empty, anything else is left.
void removeOldFile (const juce::File& path)
{
    struct stat info {};
    // The pointer refers to the string held inside path, so it stays valid as long as path does.
    const auto* name = path.getFullPathName().toRawUTF8();
    // lstat looks at the link itself, so a link whose target is missing is found and removed too.
    // With stat it would be overlooked, and the new file would be created at the link's target.
    if (::lstat (name, &info) != 0)
        return;
    if (S_ISREG (info.st_mode) || S_ISLNK (info.st_mode))
        ::unlink (name);
    else if (S_ISDIR (info.st_mode))
        ::rmdir (name);
}

// The point shields the zeros of the whole number: 44100 goes from "44100.000000" to "44100." and
// then "44100", and 22050.5 stays "22050.5".
juce::String rateText (double rate) { return juce::String (rate, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }

std::unique_ptr<mirel::platform::CheckedFileOutputStream> openFile (const juce::File& path, juce::String& error)
{
    auto stream = std::make_unique<mirel::platform::CheckedFileOutputStream> (path);
    if (stream->openedOk())
        return stream;
    error = TRANS ("Can't create %path%").replace ("%path%", path.getFullPathName());
    return nullptr;
}

std::unique_ptr<AudioExporter::Writer> mp3Writer (const LameApi& lame, int format, const juce::File& path, double sampleRate,
                                                  const ExportTags& tags, juce::String& error)
{
    // loadLame returns a record with lame_init set only if every required function was found, so
    // this one pointer answers for all of them. The test comes before openFile so that no empty
    // file is created.
    if (lame.lame_init == nullptr)
    {
        error = TRANS ("MP3 encoder (LAME) not found. Reinstall Mirel Studio or export M4A / WAV.");
        return nullptr;
    }
    auto stream = openFile (path, error);
    if (stream == nullptr)
        return nullptr;
    return Mp3Writer::create (lame, std::move (stream), path, sampleRate, format == 0 ? 320 : 192, tags, error);
}

std::unique_ptr<AudioExporter::Writer> m4aWriter (const juce::File& path, double sampleRate, const ExportTags& tags,
                                                  juce::String& error)
{
    juce::String why;
    juce::StringPairArray values;
    values.set ("title", tags.title);
    values.set ("artist", tags.artist);
    values.set ("comment", tags.comment);
    // This rate is in bits per second, while the MP3 writer gets kilobits.
    auto sink = mirel::platform::openAacSinkWriter (path.getFullPathName().toRawUTF8(), sampleRate, 192000, values, why);
    if (sink == nullptr)
    {
        error = TRANS ("Can't create %path%").replace ("%path%", path.getFullPathName()) + " - " + why;
        return nullptr;
    }
    return std::make_unique<M4aWriter> (std::move (sink));
}

std::unique_ptr<AudioExporter::Writer> wavWriter (int format, const juce::File& path, double sampleRate, const ExportTags& tags,
                                                  juce::String& error)
{
    auto stream = openFile (path, error);
    if (stream == nullptr)
        return nullptr;
    auto writer = std::make_unique<WavWriter> (std::move (stream), sampleRate, format == 3 ? 24 : 16, tags);
    if (! writer->openedOk())
    {
        error = "WAV writer rejected " + rateText (sampleRate) + " Hz";
        return nullptr;
    }
    return writer;
}
} // namespace

std::unique_ptr<AudioExporter::Writer> createExportWriter (int format, const juce::File& path, double sampleRate,
                                                          const ExportTags& tags, juce::String& error, const LameApi& lame)
{
    removeOldFile (path);
    const auto folder = path.getParentDirectory();
    // createDirectory also makes missing parents and succeeds when the folder already exists.
    if (! folder.createDirectory())
    {
        error = TRANS ("Can't create folder %path%").replace ("%path%", folder.getFullPathName());
        return nullptr;
    }
    switch (format)
    {
        case 0:
        case 1: return mp3Writer (lame, format, path, sampleRate, tags, error);
        case 2: return m4aWriter (path, sampleRate, tags, error);
        case 3:
        case 4: return wavWriter (format, path, sampleRate, tags, error);
        default:
            error = TRANS ("Can't create %path%").replace ("%path%", path.getFullPathName());
            return nullptr;
    }
}
