#include "takes/export/AudioExporter.h"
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
    const auto* name = path.getFullPathName().toRawUTF8();
    if (::lstat (name, &info) != 0)
        return;
    if (S_ISREG (info.st_mode) || S_ISLNK (info.st_mode))
        ::unlink (name);
    else if (S_ISDIR (info.st_mode))
        ::rmdir (name);
}

juce::String rateText (double rate) { return juce::String (rate, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }

std::unique_ptr<AudioExporter::Writer> wavWriter (int format, const juce::File& path, double sampleRate, const ExportTags& tags,
                                                  juce::String& error)
{
    auto stream = std::make_unique<mirel::platform::CheckedFileOutputStream> (path);
    if (! stream->openedOk())
    {
        error = TRANS ("Can't create %path%").replace ("%path%", path.getFullPathName());
        return nullptr;
    }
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
                                                          const ExportTags& tags, juce::String& error)
{
    removeOldFile (path);
    const auto folder = path.getParentDirectory();
    if (! folder.createDirectory())
    {
        error = TRANS ("Can't create folder %path%").replace ("%path%", folder.getFullPathName());
        return nullptr;
    }
    switch (format)
    {
        case 3:
        case 4: return wavWriter (format, path, sampleRate, tags, error);
        default: break;
    }
    error = TRANS ("This export format is not available yet");
    return nullptr;
}
