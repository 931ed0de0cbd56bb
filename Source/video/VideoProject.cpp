/*
 * Turns the settings of one take into a JSON object and back, and keeps that object as a file in
 * the take's folder. Choices are stored as words from the tables below, which the writing and the
 * reading side share, so a changed word or order affects both. Reading goes key by key and puts a
 * usable value where a word is unknown or a number is out of range. Saving first checks that the
 * folder still exists and that a file already there is readable, and only then replaces it.
 */
#include "video/VideoProject.h"

#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <algorithm>
#include <array>

namespace
{
const char* const fileName = "video.json";

// The words of the file for each choice, in the order of its values.
const std::array<const char*, 4> backgroundWords { "scene", "image", "slideshow", "video" };
const std::array<const char*, 4> visualWords { "bars", "wave", "ring", "none" };
const std::array<const char*, 4> ratioWords { "9:16", "4:5", "1:1", "16:9" };
// An unknown word is read as the first one, here "best", although a new project starts with the
// full take.
const std::array<const char*, 3> rangeWords { "best", "30s", "full" };

// The word of a value; the first word for a value out of range.
template <size_t n, typename Choice>
const char* wordOf (const std::array<const char*, n>& words, Choice value)
{
    // A negative value becomes a huge size_t here, so the one comparison with n catches both ends.
    const auto i = (size_t) value;
    return i < n ? words[i] : words[0];
}

// The value of a word; 0 for any other text.
template <size_t n>
int valueOf (const std::array<const char*, n>& words, const juce::String& text)
{
    for (size_t i = 0; i < n; ++i)
        if (text == words[i])
            return (int) i;
    // 0 is a declared value of every choice read this way, so the casts in fromJson cannot make an
    // enum value without a name.
    return 0;
}

// Each hexadecimal digit shifts the value four bits left; every other character is skipped.
juce::uint32 colourFromText (const juce::String& text)
{
    juce::uint32 value = 0;
    // "#80ff0000" gives 0x80ff0000. Six digits leave the alpha byte 0, and with more than eight
    // the earliest are shifted out. Letters a to f count inside words too: "red" gives 0xed.
    for (auto c : text)
        if (const int digit = juce::CharacterFunctions::getHexDigitValue (c); digit >= 0)
            value = (value << 4) | (juce::uint32) digit;
    return value;
}

// A folder name the recorder gave ("Take ..."): no title; "Song (live)": "Song"; else the name.
juce::String titleFromFolderName (const juce::String& name)
{
    if (name.startsWith ("Take "))
        return {};
    const int bracket = name.indexOf (" (");
    const auto before = (bracket >= 0 ? name.substring (0, bracket) : name).trim();
    // The closing bracket must end the name: "Song (live) 2" stays whole, while "Song (live) (2)"
    // is cut at the first " (" and gives "Song". A name with nothing before the bracket is kept as
    // it is.
    if (before.isNotEmpty() && name.endsWithChar (')'))
        return before;
    return name;
}

// Valid JSON is not enough: an array or a bare number at the top level counts as unreadable too,
// and save then moves the file aside.
bool readsAsObject (const juce::File& file)
{
    juce::var json;
    return parseJsonFile (file, json).wasOk() && isJsonObject (json);
}
} // namespace

juce::var VideoProject::toJson() const
{
    auto* o = new juce::DynamicObject();
    // The var shares ownership of the object by reference count, so o stays valid while result
    // lives and needs no delete.
    juce::var result (o);
    juce::Array<juce::var> fileList;
    for (const auto& f : files)
        fileList.add (f);

    o->setProperty ("version", 1);
    o->setProperty ("background", wordOf (backgroundWords, background));
    o->setProperty ("scene", scene);
    o->setProperty ("files", fileList);
    o->setProperty ("slowZoom", slowZoom);
    o->setProperty ("blur", blur);
    o->setProperty ("animate", animate);
    o->setProperty ("dim", (double) dim);
    o->setProperty ("template", templateId);
    o->setProperty ("spectrum", wordOf (visualWords, spectrum));
    o->setProperty ("spectrumMiddle", spectrumMiddle);
    // Automatic is written as empty text, which colourFromText turns back into 0. Padding keeps
    // the leading zeros: 0x0080ff00 is written as "0080ff00".
    o->setProperty ("spectrumColour", spectrumColour == 0 ? juce::String() : juce::String::toHexString ((juce::int64) spectrumColour).paddedLeft ('0', 8));
    o->setProperty ("serifTitle", serifTitle);
    o->setProperty ("titleScale", (double) titleScale);
    o->setProperty ("vinyl", vinyl);
    o->setProperty ("title", title);
    o->setProperty ("performer", performer);
    o->setProperty ("showPerformer", showPerformer);
    o->setProperty ("showScore", showScore);
    o->setProperty ("intro", intro);
    o->setProperty ("introSeconds", introSeconds);
    o->setProperty ("showProgress", showProgress);
    o->setProperty ("rangeStart", rangeStart);
    o->setProperty ("watermark", watermark);
    o->setProperty ("ratio", ratioText (ratio));
    // The file holds the short side in pixels, not the 0 or 1 of the field; fromJson maps it back.
    o->setProperty ("quality", quality == 1 ? 1080 : 720);
    o->setProperty ("range", wordOf (rangeWords, range));
    return result;
}

VideoProject VideoProject::fromJson (const juce::var& json)
{
    VideoProject p;
    if (! isJsonObject (json))
        return p;

    // Text that matches no word gives value 0, which for background, spectrum and ratio is also
    // the default of the struct.
    p.background = (Background) valueOf (backgroundWords, jsonString (json, "background", {}));
    p.scene = jsonString (json, "scene", p.scene);
    p.files.clear();
    // list holds its own reference to the array, so the pointer from getArray stays valid through
    // the loop. Anything but an array leaves the files empty.
    if (const auto list = json.getProperty ("files", {}); list.isArray())
        for (const auto& f : *list.getArray())
            p.files.add (f.toString());
    p.slowZoom = jsonBool (json, "slowZoom", p.slowZoom);
    p.blur = jsonBool (json, "blur", p.blur);
    p.animate = jsonBool (json, "animate", p.animate);
    // A value edited by hand is pulled into the range: 2 becomes 0.7 and -1 becomes 0.
    p.dim = (float) std::clamp (jsonDouble (json, "dim", p.dim), 0.0, 0.7);
    p.templateId = jsonString (json, "template", p.templateId);
    p.spectrum = (Visual) valueOf (visualWords, jsonString (json, "spectrum", {}));
    p.spectrumMiddle = jsonBool (json, "spectrumMiddle", p.spectrumMiddle);
    // Text without a hexadecimal digit means automatic here, not the white of a new project.
    p.spectrumColour = colourFromText (jsonString (json, "spectrumColour", {}));
    p.serifTitle = jsonBool (json, "serifTitle", p.serifTitle);
    p.titleScale = (float) std::clamp (jsonDouble (json, "titleScale", p.titleScale), 0.55, 1.3);
    p.vinyl = jsonBool (json, "vinyl", p.vinyl);
    p.title = jsonString (json, "title", p.title);
    p.performer = jsonString (json, "performer", p.performer);
    p.showPerformer = jsonBool (json, "showPerformer", p.showPerformer);
    p.showScore = jsonBool (json, "showScore", p.showScore);
    p.intro = jsonString (json, "intro", p.intro);
    const double introAt = jsonDouble (json, "introSeconds", 0.0);
    // The comparison is false for a negative number and for NaN, so both end as 0 and the intro
    // stays.
    p.introSeconds = introAt > 0.0 ? introAt : 0.0;
    p.showProgress = jsonBool (json, "showProgress", p.showProgress);
    // Not clamped, because a value below 0 has a meaning of its own.
    p.rangeStart = jsonDouble (json, "rangeStart", p.rangeStart);
    p.watermark = jsonBool (json, "watermark", p.watermark);
    p.ratio = (Ratio) valueOf (ratioWords, jsonString (json, "ratio", {}));
    p.quality = jsonInt (json, "quality", 0) == 1080 ? 1 : 0;
    // The fallback is named here because value 0 would be "best": a missing key has to give the
    // full take.
    p.range = (Range) valueOf (rangeWords, jsonString (json, "range", "full"));
    return p;
}

bool VideoProject::save (const juce::File& takeFolder) const
{
    // Writing would make the folder of a take deleted meanwhile again.
    if (takeFolder == juce::File() || ! takeFolder.isDirectory())
        return false;
    const auto file = takeFolder.getChildFile (fileName);
    // The tests run left to right, so only a file that exists and is unreadable is moved. If the
    // move gives no new file, saving stops and the broken file is not overwritten.
    if (file.exists() && ! readsAsObject (file) && mirel::platform::keepBrokenFileAside (file) == juce::File())
        return false;
    return mirel::platform::writeFileAtomically (file, writeJson (toJson(), JsonLayout::multiLine, 15, JsonLineEnd::crlf));
}

VideoProject VideoProject::loadForTake (const juce::File& takeFolder)
{
    const auto file = takeFolder.getChildFile (fileName);
    VideoProject p;
    if (file.existsAsFile())
    {
        juce::var json;
        // A file that does not parse leaves the defaults in p and stays where it is until the next
        // save.
        if (parseJsonFile (file, json).wasOk())
            p = fromJson (json);
    }
    // Testing for the file keeps a title that was emptied and saved empty, instead of bringing the
    // folder's name back.
    if (p.title.isEmpty() && ! file.exists())
        p.title = titleFromFolderName (takeFolder.getFileName());
    return p;
}

juce::String ratioText (VideoProject::Ratio ratio)
{
    return wordOf (ratioWords, ratio);
}

VideoFrameSize videoFrameSize (VideoProject::Ratio ratio, int quality)
{
    // s is the short side and l the long one. Each size has even sides, as the halved colour
    // planes of NV12 need: 4:5 gives 720 x 900 or 1080 x 1350.
    const int s = quality == 1 ? 1080 : 720, l = quality == 1 ? 1920 : 1280;
    switch (ratio)
    {
        case VideoProject::Ratio::portrait9x16: return { s, l };
        case VideoProject::Ratio::portrait4x5: return { s, s * 5 / 4 };
        case VideoProject::Ratio::landscape16x9: return { l, s };
        // Shares the return below with any value outside the enum.
        case VideoProject::Ratio::square: break;
    }
    return { s, s };
}
