#include "video/VideoProject.h"

#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <algorithm>

namespace
{
const char* const fileName = "video.json";

const char* backgroundWord (VideoProject::Background b)
{
    switch (b)
    {
        case VideoProject::Background::image: return "image";
        case VideoProject::Background::slideshow: return "slideshow";
        case VideoProject::Background::video: return "video";
        case VideoProject::Background::scene: break;
    }
    return "scene";
}

const char* visualWord (VideoProject::Visual v)
{
    switch (v)
    {
        case VideoProject::Visual::wave: return "wave";
        case VideoProject::Visual::ring: return "ring";
        case VideoProject::Visual::none: return "none";
        case VideoProject::Visual::bars: break;
    }
    return "bars";
}

const char* rangeWord (VideoProject::Range r)
{
    switch (r)
    {
        case VideoProject::Range::best: return "best";
        case VideoProject::Range::thirtySeconds: return "30s";
        case VideoProject::Range::full: break;
    }
    return "full";
}

// The index of the word in the list, 0 for any other text.
int wordIndex (const juce::String& text, std::initializer_list<const char*> words)
{
    int i = 0;
    for (auto* w : words)
    {
        if (text == w)
            return i;
        ++i;
    }
    return 0;
}

// Each hexadecimal digit shifts the value four bits left; every other character is skipped.
juce::uint32 colourFromText (const juce::String& text)
{
    juce::uint32 value = 0;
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
    if (before.isNotEmpty() && name.endsWithChar (')'))
        return before;
    return name;
}

bool readsAsObject (const juce::File& file)
{
    juce::var json;
    return parseJsonFile (file, json).wasOk() && isJsonObject (json);
}
} // namespace

juce::var VideoProject::toJson() const
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    juce::Array<juce::var> fileList;
    for (const auto& f : files)
        fileList.add (f);

    o->setProperty ("version", 1);
    o->setProperty ("background", backgroundWord (background));
    o->setProperty ("scene", scene);
    o->setProperty ("files", fileList);
    o->setProperty ("slowZoom", slowZoom);
    o->setProperty ("blur", blur);
    o->setProperty ("animate", animate);
    o->setProperty ("dim", (double) dim);
    o->setProperty ("template", templateId);
    o->setProperty ("spectrum", visualWord (spectrum));
    o->setProperty ("spectrumMiddle", spectrumMiddle);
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
    o->setProperty ("quality", quality == 1 ? 1080 : 720);
    o->setProperty ("range", rangeWord (range));
    return result;
}

VideoProject VideoProject::fromJson (const juce::var& json)
{
    VideoProject p;
    if (! isJsonObject (json))
        return p;

    p.background = (Background) wordIndex (jsonString (json, "background", {}), { "scene", "image", "slideshow", "video" });
    p.scene = jsonString (json, "scene", p.scene);
    p.files.clear();
    if (const auto list = json.getProperty ("files", {}); list.isArray())
        for (const auto& f : *list.getArray())
            p.files.add (f.toString());
    p.slowZoom = jsonBool (json, "slowZoom", p.slowZoom);
    p.blur = jsonBool (json, "blur", p.blur);
    p.animate = jsonBool (json, "animate", p.animate);
    p.dim = (float) std::clamp (jsonDouble (json, "dim", p.dim), 0.0, 0.7);
    p.templateId = jsonString (json, "template", p.templateId);
    p.spectrum = (Visual) wordIndex (jsonString (json, "spectrum", {}), { "bars", "wave", "ring", "none" });
    p.spectrumMiddle = jsonBool (json, "spectrumMiddle", p.spectrumMiddle);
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
    p.introSeconds = introAt > 0.0 ? introAt : 0.0;
    p.showProgress = jsonBool (json, "showProgress", p.showProgress);
    p.rangeStart = jsonDouble (json, "rangeStart", p.rangeStart);
    p.watermark = jsonBool (json, "watermark", p.watermark);
    p.ratio = (Ratio) wordIndex (jsonString (json, "ratio", {}), { "9:16", "4:5", "1:1", "16:9" });
    p.quality = jsonInt (json, "quality", 0) == 1080 ? 1 : 0;
    p.range = (Range) wordIndex (jsonString (json, "range", "full"), { "best", "30s", "full" });
    return p;
}

bool VideoProject::save (const juce::File& takeFolder) const
{
    // Writing would make the folder of a take deleted meanwhile again.
    if (takeFolder == juce::File() || ! takeFolder.isDirectory())
        return false;
    const auto file = takeFolder.getChildFile (fileName);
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
        if (parseJsonFile (file, json).wasOk())
            p = fromJson (json);
    }
    if (p.title.isEmpty() && ! file.exists())
        p.title = titleFromFolderName (takeFolder.getFileName());
    return p;
}

juce::String ratioText (VideoProject::Ratio ratio)
{
    switch (ratio)
    {
        case VideoProject::Ratio::portrait4x5: return "4:5";
        case VideoProject::Ratio::square: return "1:1";
        case VideoProject::Ratio::landscape16x9: return "16:9";
        case VideoProject::Ratio::portrait9x16: break;
    }
    return "9:16";
}

VideoFrameSize videoFrameSize (VideoProject::Ratio ratio, int quality)
{
    const int s = quality == 1 ? 1080 : 720, l = quality == 1 ? 1920 : 1280;
    switch (ratio)
    {
        case VideoProject::Ratio::portrait9x16: return { s, l };
        case VideoProject::Ratio::portrait4x5: return { s, s * 5 / 4 };
        case VideoProject::Ratio::landscape16x9: return { l, s };
        case VideoProject::Ratio::square: break;
    }
    return { s, s };
}
