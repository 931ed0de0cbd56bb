/*
 * Names score card pictures and writes them as PNG, either into a folder or by way of a temporary
 * file to the clipboard. A card's file name is built from its kind, its values and a plain-letter
 * slug of the song title; saving then removes characters unfit for file names and numbers the name
 * if it is taken. Both outputs create the file first and encode into its descriptor with
 * writePng(), and both delete the file when that fails. The clipboard copy runs the xclip program
 * and then asks the clipboard whether the picture arrived.
 */
#include "karaoke/ScoreCardFiles.h"

#include "karaoke/SongScore.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace karaokescore
{
namespace
{
constexpr size_t pngBufferBytes = 16384;

// A Vietnamese letter with marks (either case) as its plain lower-case letter.
juce::juce_wchar baseLetter (juce::juce_wchar c)
{
    static const struct
    {
        const char* letters;
        juce::juce_wchar base;
    } groups[] = {
        { "\xc3\xa0\xc3\xa1\xe1\xba\xa3\xc3\xa3\xe1\xba\xa1\xc4\x83\xe1\xba\xb1\xe1\xba\xaf\xe1\xba\xb3\xe1\xba\xb5\xe1\xba\xb7\xc3\xa2"
          "\xe1\xba\xa7\xe1\xba\xa5\xe1\xba\xa9\xe1\xba\xab\xe1\xba\xad\xc3\x80\xc3\x81\xe1\xba\xa2\xc3\x83\xe1\xba\xa0\xc4\x82\xe1\xba\xb0"
          "\xe1\xba\xae\xe1\xba\xb2\xe1\xba\xb4\xe1\xba\xb6\xc3\x82\xe1\xba\xa6\xe1\xba\xa4\xe1\xba\xa8\xe1\xba\xaa\xe1\xba\xac",
          'a' },
        { "\xc3\xa8\xc3\xa9\xe1\xba\xbb\xe1\xba\xbd\xe1\xba\xb9\xc3\xaa\xe1\xbb\x81\xe1\xba\xbf\xe1\xbb\x83\xe1\xbb\x85\xe1\xbb\x87\xc3\x88"
          "\xc3\x89\xe1\xba\xba\xe1\xba\xbc\xe1\xba\xb8\xc3\x8a\xe1\xbb\x80\xe1\xba\xbe\xe1\xbb\x82\xe1\xbb\x84\xe1\xbb\x86",
          'e' },
        { "\xc3\xac\xc3\xad\xe1\xbb\x89\xc4\xa9\xe1\xbb\x8b\xc3\x8c\xc3\x8d\xe1\xbb\x88\xc4\xa8\xe1\xbb\x8a",
          'i' },
        { "\xc3\xb2\xc3\xb3\xe1\xbb\x8f\xc3\xb5\xe1\xbb\x8d\xc3\xb4\xe1\xbb\x93\xe1\xbb\x91\xe1\xbb\x95\xe1\xbb\x97\xe1\xbb\x99\xc6\xa1"
          "\xe1\xbb\x9d\xe1\xbb\x9b\xe1\xbb\x9f\xe1\xbb\xa1\xe1\xbb\xa3\xc3\x92\xc3\x93\xe1\xbb\x8e\xc3\x95\xe1\xbb\x8c\xc3\x94\xe1\xbb\x92"
          "\xe1\xbb\x90\xe1\xbb\x94\xe1\xbb\x96\xe1\xbb\x98\xc6\xa0\xe1\xbb\x9c\xe1\xbb\x9a\xe1\xbb\x9e\xe1\xbb\xa0\xe1\xbb\xa2",
          'o' },
        { "\xc3\xb9\xc3\xba\xe1\xbb\xa7\xc5\xa9\xe1\xbb\xa5\xc6\xb0\xe1\xbb\xab\xe1\xbb\xa9\xe1\xbb\xad\xe1\xbb\xaf\xe1\xbb\xb1\xc3\x99"
          "\xc3\x9a\xe1\xbb\xa6\xc5\xa8\xe1\xbb\xa4\xc6\xaf\xe1\xbb\xaa\xe1\xbb\xa8\xe1\xbb\xac\xe1\xbb\xae\xe1\xbb\xb0",
          'u' },
        { "\xe1\xbb\xb3\xc3\xbd\xe1\xbb\xb7\xe1\xbb\xb9\xe1\xbb\xb5\xe1\xbb\xb2\xc3\x9d\xe1\xbb\xb6\xe1\xbb\xb8\xe1\xbb\xb4",
          'y' },
        { "\xc4\x91\xc4\x90",
          'd' },
    };
    // Built once, on the first call. The UTF-8 bytes become strings here so that the search below
    // compares whole characters and not bytes.
    static const auto tables = [] {
        std::vector<std::pair<juce::String, juce::juce_wchar>> t;
        for (const auto& g : groups)
            t.emplace_back (juce::String (juce::CharPointer_UTF8 (g.letters)), g.base);
        return t;
    }();
    for (const auto& [letters, base] : tables)
        if (letters.containsChar (c))
            return base;
    return c;
}

juce::String trimDashes (juce::String s, bool front)
{
    while (front && s.startsWithChar ('-'))
        s = s.substring (1);
    while (s.endsWithChar ('-'))
        s = s.dropLastCharacters (1);
    return s;
}

// O_EXCL makes the check for an existing file and its creation one step, so two savers cannot both
// get the same name. On failure the result is negative and errno tells the caller why, so no other
// call may come between.
int createExclusive (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
}

juce::String numberedName (const juce::String& name, int number)
{
    const int dot = name.lastIndexOfChar ('.');
    const auto base = dot >= 0 ? name.substring (0, dot) : name;
    const auto extension = dot >= 0 ? name.substring (dot) : juce::String();
    // A digit at the end gets an underscore, so that the number does not run into it:
    // "combo-x5.png" with 2 becomes "combo-x5_2.png" and not "combo-x52.png", while "card.png"
    // becomes "card2.png".
    const bool endsInDigit = base.isNotEmpty() && juce::CharacterFunctions::isDigit (base.getLastCharacter());
    return base + (endsInDigit ? "_" : "") + juce::String (number) + extension;
}

bool writePng (const juce::Image& image, int fd)
{
    mirel::platform::CheckedFileOutputStream stream (fd, pngBufferBytes);
    juce::PNGImageFormat png;
    const bool written = stream.openedOk() && png.writeImageToStream (image, stream);
    // close() stands first so that it runs even when encoding failed. Its result counts too,
    // because buffered data may fail to reach the disk only then.
    return stream.close() && written;
}

// The clipboard's type list, asked for within the time; empty when xclip cannot answer.
juce::String clipboardTargets (int timeoutMs)
{
    juce::ChildProcess query;
    if (! query.start (juce::StringArray { "xclip", "-o", "-selection", "clipboard", "-t", "TARGETS" },
                       juce::ChildProcess::wantStdOut))
        return {};
    // The output is read only after the program has ended, so a clipboard owner that does not
    // answer cannot hold the caller beyond the time given.
    if (! query.waitForProcessToFinish (timeoutMs))
    {
        query.kill();
        return {};
    }
    return query.readAllProcessOutput();
}
} // namespace

// "Cơn Mưa (Live)" gives "con-mua-live": marks are dropped, and a run of other characters becomes
// one dash. A title without a usable letter or digit gives an empty slug.
juce::String scoreCardSlug (const juce::String& title)
{
    juce::String slug;
    for (auto c : title.toLowerCase())
    {
        c = baseLetter (c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            slug += juce::String::charToString (c);
        else if (! slug.endsWithChar ('-'))
            slug += "-";
    }
    // The leading dash goes before the cut, so that it does not use up one of the 40 characters.
    // The end is trimmed again because the cut may fall just after a dash.
    return trimDashes (trimDashes (slug, true).substring (0, 40), false);
}

// With the slug "con-mua", a combo of 10 gives "mirel-combo-x10-con-mua.png". An empty slug is
// left out together with its dash.
juce::String scoreCardFileName (const ScoreMoment& card)
{
    juce::String name = "mirel-";
    if (card.kind == 0)
        name << juce::roundToInt (card.score) << "-" << gradeName (std::clamp (card.gradeIndex, 0, 5));
    else if (card.kind == 1)
        name << "combo-x" << card.combo;
    else
        name << "not-cao-" << card.noteName.replace ("#", "s");
    // The "#" replaced above would be dropped by legalImageFileName(), and F#5 would then look
    // like F5; as "Fs5" it stays distinct.
    const auto slug = scoreCardSlug (card.song);
    if (slug.isNotEmpty())
        name << "-" << slug;
    return name + ".png";
}

juce::String legalImageFileName (const juce::String& fileName)
{
    juce::String name;
    for (auto c : fileName.isEmpty() ? juce::String ("mirel.png") : fileName)
        if (c >= 32 && c != 127 && ! juce::String ("\"#@,;:<>*^|?\\/").containsChar (c))
            name += juce::String::charToString (c);
    // A leading dot would hide the file. Removing the dots can leave nothing, so the test for an
    // empty name comes after this loop.
    while (name.startsWithChar ('.'))
        name = name.substring (1);
    if (name.isEmpty())
        name = "mirel.png";
    if (name.length() > 128)
    {
        // The cut keeps the extension: a name of 140 characters ending in ".png" keeps its first
        // 124 and then ".png". An extension that would itself fill the 128 is cut like the rest.
        const int dot = name.lastIndexOfChar ('.');
        const auto extension = dot > 0 && name.length() - dot < 128 ? name.substring (dot) : juce::String();
        name = name.substring (0, 128 - extension.length()) + extension;
    }
    return name;
}

juce::File saveImageIntoFolder (const juce::Image& image, const juce::String& fileName, const juce::File& folder)
{
    if (! image.isValid() || folder == juce::File() || ! folder.createDirectory())
        return {};
    const auto name = legalImageFileName (fileName);
    // Tries the plain name, then the numbers 2 to 9999. Only a name already taken leads to the
    // next number; another error, such as a folder without write permission, would meet each name
    // and ends the search.
    for (int number = 1; number < 10000; ++number)
    {
        const auto file = folder.getChildFile (number == 1 ? name : numberedName (name, number));
        const int fd = createExclusive (file);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return {};
        }
        if (writePng (image, fd))
            return file;
        file.deleteFile(); // ours, made above: no half-written picture is left behind
        return {};
    }
    return {};
}

juce::File saveImageToPictures (const juce::Image& image, const juce::String& fileName)
{
    const auto pictures = mirel::platform::picturesFolder();
    if (pictures == juce::File())
        return {};
    return saveImageIntoFolder (image, fileName, pictures.getChildFile ("Mirel Studio"));
}

bool copyImageToClipboard (const juce::Image& image)
{
    if (! image.isValid())
        return false;
    // The user id in the name gives each user a folder of their own where the temporary folder is
    // shared.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("mirel-clipboard-" + juce::String ((int) ::getuid()));
    if (! mirel::platform::ensurePrivateFolder (folder))
        return false;
    const auto file = folder.getNonexistentChildFile ("card", ".png", false);
    const int fd = mirel::platform::createPrivateFile (file);
    if (fd < 0)
        return false;
    if (! writePng (image, fd))
    {
        file.deleteFile();
        return false;
    }
    // xclip reads the whole file, takes the selection and stays behind to serve it.
    const auto run = mirel::platform::runProgramAndWait (
        "xclip", { "-selection", "clipboard", "-t", "image/png", "-i", file.getFullPathName() }, 2000);
    bool listed = false;
    // An exit status of 0 is not yet taken as success: the copy counts only once the clipboard
    // itself lists "image/png". This blocks the calling thread while it waits.
    if (run.started && run.exited && run.exitStatus == 0)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 2000.0;
        do
        {
            // Each query gets only the time that is left, so one started with 300 ms to go cannot
            // run for another two seconds. The minimum of 1 keeps the time from reaching zero or
            // below.
            const auto wait = (int) std::max (1.0, deadline - juce::Time::getMillisecondCounterHiRes());
            listed = juce::StringArray::fromLines (clipboardTargets (wait)).contains ("image/png");
            if (! listed)
                juce::Thread::sleep (50);
        } while (! listed && juce::Time::getMillisecondCounterHiRes() < deadline);
    }
    // Reached whether or not the copy worked, so the picture does not stay in the temporary
    // folder.
    file.deleteFile();
    return listed;
}
} // namespace karaokescore
