/*
 * Supplies the themes for the score pages, from a fixed built-in set and from sub-folders on disk.
 * A built-in theme is split over two tables joined by its id: builtInScoreThemes holds the display
 * data, builtInPages the name of the embedded page. listUserScoreThemes copies the built-in list
 * and appends the folders that pass the id and "index.html" checks, with readUserTheme filling in
 * each record. Built-in entries come first, so they win when a folder has the same id.
 */
#include "karaoke/ScoreThemes.h"

#include "Resources.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "services/JsonFields.h"

#include <algorithm>
#include <cmath>

namespace karaoke
{
namespace
{
constexpr juce::int64 themeInfoMaxBytes = 64 * 1024;

struct BuiltInPage
{
    const char* id;
    const char* resource;
};

// The ids must equal those in builtInScoreThemes, since a listed theme missing here gets a null
// page. Resource names do not follow from the id, as "toi-gian" shows.
constexpr BuiltInPage builtInPages[] = {
    { "neon-arcade", "theme_neon_arcade_html" },
    { "mirel", "theme_mirel_html" },
    { "kawaii", "theme_kawaii_html" },
    { "toi-gian", "theme_minimal_html" },
};

ScoreTheme builtIn (const char* id, const juce::String& name, const juce::String& description)
{
    // Positional initialisation: the values follow the field order of ScoreTheme, so reordering
    // that struct breaks this line.
    return { id, name, description, true, 1280, 720 };
}

// A whole number, else the fallback (texts, fractions, booleans and the rest).
juce::int64 wholeNumberOr (const juce::var& object, const char* name, juce::int64 fallback)
{
    // A missing property yields a void var, which matches neither test below and ends at the
    // fallback.
    const auto value = object.getProperty (name, {});
    if (value.isInt() || value.isInt64())
        return (juce::int64) value;
    if (value.isDouble())
    {
        const double d = value;
        // 1280.0 is accepted and 1280.5 is not. The finite test is needed because infinity equals
        // its own floor; the clamp keeps the cast within the range of int64.
        if (std::isfinite (d) && d == std::floor (d))
            return (juce::int64) std::clamp (d, -1e15, 1e15);
    }
    return fallback;
}

// "theme.json" of a user theme; anything missing or of the wrong kind keeps its default.
ScoreTheme readUserTheme (const juce::File& folder, const juce::String& id)
{
    ScoreTheme t;
    // These values remain when "theme.json" cannot be read or parsed, so such a theme is still
    // listed, under its folder name.
    t.id = id;
    t.name = id;
    juce::var info;
    if (const auto bytes = mirel::platform::readSmallRegularFile (folder.getChildFile ("theme.json"), themeInfoMaxBytes))
        if (parseJsonSafely (*bytes, info).wasOk() && isJsonObject (info))
        {
            const auto name = jsonString (info, "name", id);
            // A name that is present but empty also falls back to the id, so the list has no blank
            // entry.
            t.name = (name.isEmpty() ? id : name).substring (0, 60);
            t.description = jsonString (info, "description", {}).substring (0, 160);
            // Clamped as a 64-bit value before narrowing to int: 5000 becomes 3840 and 50 becomes
            // 200, while a width given as text takes 1280.
            t.width = (int) std::clamp<juce::int64> (wholeNumberOr (info, "width", 1280), 200, 3840);
            t.height = (int) std::clamp<juce::int64> (wholeNumberOr (info, "height", 720), 100, 2160);
        }
    return t;
}
} // namespace

const std::vector<ScoreTheme>& builtInScoreThemes()
{
    static const std::vector<ScoreTheme> themes {
        builtIn ("neon-arcade", "Neon Arcade", juce::String::fromUTF8 ("Game nhịp điệu: combo rực sáng, hạng SSS nảy lên")),
        builtIn ("mirel", "Mirel Studio", juce::String::fromUTF8 ("Phong cách của Mirel: thẻ điểm góc trái, bảng điểm như trong app")),
        builtIn ("kawaii", "Kawaii Pastel", juce::String::fromUTF8 ("Mây kẹo bông, nhân vật nhỏ nhảy theo điểm")),
        builtIn ("toi-gian", juce::String::fromUTF8 ("Tối giản"), juce::String::fromUTF8 ("Thanh lower-third gọn cho stream nghiêm túc")),
    };
    return themes;
}

const char* builtInScoreThemePage (const juce::String& id, int& size)
{
    // Cleared first so that an unknown id leaves 0 behind; for a known one getNamedResource
    // receives the same variable to fill.
    size = 0;
    for (const auto& page : builtInPages)
        if (id == page.id)
            return mirel::getNamedResource (page.resource, size);
    return nullptr;
}

juce::File scoreThemesFolder()
{
    return mirel::platform::appDataFolder().getChildFile ("ScoreThemes");
}

std::vector<ScoreTheme> listUserScoreThemes()
{
    // A copy, so the entries appended below do not reach the shared static list.
    auto themes = builtInScoreThemes();
    const auto root = scoreThemesFolder();
    // The false makes the listing non-recursive: a theme nested deeper than one level is not
    // found.
    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();
        const auto id = folder.getFileName();
        if (! isValidThemeId (id) || ! mirel::platform::isRegularFile (folder.getChildFile ("index.html")))
            continue;
        // A user folder named "mirel" is skipped here, which keeps ids unique and the built-in
        // page in place.
        if (std::any_of (themes.begin(), themes.end(), [&] (const ScoreTheme& t) { return t.id == id; }))
            continue;
        themes.push_back (readUserTheme (folder, id));
    }
    return themes;
}

bool isValidThemeId (const juce::String& id)
{
    // Neither slash nor backslash is in the set, so an id stays a single path segment. "v1.2"
    // passes; ".hidden" and "a..b" do not.
    static const juce::String allowed ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.");
    return id.isNotEmpty() && id.length() <= 64 && id.containsOnly (allowed) && ! id.startsWithChar ('.')
           && ! id.contains ("..");
}

juce::String mimeTypeFor (const juce::String& fileName)
{
    struct Type
    {
        const char* extension;
        const char* type;
    };
    static constexpr Type types[] = {
        { ".html", "text/html; charset=utf-8" },  { ".htm", "text/html; charset=utf-8" },
        { ".js", "text/javascript; charset=utf-8" }, { ".css", "text/css; charset=utf-8" },
        { ".json", "application/json; charset=utf-8" }, { ".svg", "image/svg+xml" },
        { ".png", "image/png" }, { ".jpg", "image/jpeg" }, { ".jpeg", "image/jpeg" }, { ".gif", "image/gif" },
        { ".webp", "image/webp" }, { ".woff2", "font/woff2" }, { ".woff", "font/woff" },
    };
    // The folder part is dropped first so that a dot in it does not count: "a.b/readme" has no
    // extension. Without a slash the whole text is kept.
    const auto name = fileName.fromLastOccurrenceOf ("/", false, false);
    const auto dot = name.lastIndexOfChar ('.');
    if (dot < 0)
        return {};
    // Taken from the last dot and lower-cased, so "app.min.js" gives ".js" and "Photo.JPG" gives
    // ".jpg".
    const auto extension = name.substring (dot).toLowerCase();
    for (const auto& t : types)
        if (extension == t.extension)
            return t.type;
    return {};
}
} // namespace karaoke
