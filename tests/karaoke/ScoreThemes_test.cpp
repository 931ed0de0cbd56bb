// Score themes: ids and path segments, the served types, the theme list with its "theme.json"
// (defaults, clamps, cuts in characters, broken and oversized files) and the HTML escaping.
#include "karaoke/OverlayHttp.h"
#include "karaoke/ScoreThemes.h"

#include <gtest/gtest.h>

using namespace karaoke;

namespace
{
// Returns void because ASSERT_TRUE needs it. A failed assertion leaves this helper but not the
// test that called it.
void write (const juce::File& f, const juce::String& text)
{
    // The theme's folder, and the root after a deletion, may not exist yet, and the write below
    // needs them.
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithText (text)) << f.getFullPathName();
}

// Returns the first match, or nullptr. The pointer goes into the given vector and is valid until
// that vector is assigned or changed.
const ScoreTheme* find (const std::vector<ScoreTheme>& themes, const juce::String& id)
{
    for (const auto& t : themes)
        if (t.id == id)
            return &t;
    return nullptr;
}
} // namespace

TEST (ScoreThemes, IdsAndSegmentsAreCheckedByTheirCharacters)
{
    struct Case
    {
        juce::String id;
        bool valid;
    };
    // 64 characters pass and 65 do not. One dot inside an id is fine, but a leading dot or two in
    // a row is refused, which keeps out hidden files and "..". Separators, colons, spaces, percent
    // signs and letters outside ASCII fail too.
    const Case cases[] = {
        { "neon-arcade", true }, { "My_Theme.v2", true }, { "a", true }, { juce::String::repeatedString ("x", 64), true },
        { juce::String::repeatedString ("x", 65), false }, { "", false }, { ".env", false }, { "a..b", false },
        { "a/b", false }, { "a\\b", false }, { "C:", false }, { "a b", false }, { "%2e", false },
        { juce::String::fromUTF8 ("tối"), false }, { "~home", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isValidThemeId (c.id), c.valid) << c.id;
}

TEST (ScoreThemes, ServedTypesFollowTheExtensionInAnyCase)
{
    // The text after the last dot decides, so "a.png.exe" is not an image. A bare "png" has no
    // extension, and the dot in "img.d/file" belongs to the folder. An empty type marks a file
    // that is not served.
    const std::pair<const char*, const char*> cases[] = {
        { "index.html", "text/html; charset=utf-8" }, { "A.HTM", "text/html; charset=utf-8" },
        { "x.js", "text/javascript; charset=utf-8" }, { "s.Css", "text/css; charset=utf-8" },
        { "theme.json", "application/json; charset=utf-8" }, { "i.svg", "image/svg+xml" }, { "i.png", "image/png" },
        { "i.jpg", "image/jpeg" }, { "i.JPEG", "image/jpeg" }, { "i.gif", "image/gif" }, { "i.webp", "image/webp" },
        { "f.woff2", "font/woff2" }, { "f.woff", "font/woff" }, { "notes.txt", "" }, { "png", "" }, { "a.png.exe", "" },
        { "img.d/file", "" },
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ (mimeTypeFor (name), juce::String (type)) << name;
}

TEST (ScoreThemes, TheListHoldsTheBuiltInThemesThenValidUserFoldersWithTheirInfo)
{
    const auto root = scoreThemesFolder();
    // Deletes the whole themes folder, so the tests must run with XDG_CONFIG_HOME pointing at a
    // folder of their own.
    root.deleteRecursively();
    EXPECT_EQ (root, juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {})).getChildFile ("Mirel Studio/ScoreThemes"));

    // No folder at all: the four built-in ones, in their order.
    auto themes = listUserScoreThemes();
    ASSERT_EQ (themes.size(), 4u);
    const char* ids[] = { "neon-arcade", "mirel", "kawaii", "toi-gian" };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (themes[i].id, ids[i]);
        EXPECT_TRUE (themes[i].builtIn);
        EXPECT_EQ (themes[i].width, 1280);
        EXPECT_EQ (themes[i].height, 720);
    }
    EXPECT_EQ (themes[3].name, juce::String::fromUTF8 ("Tối giản"));

    // This letter takes three bytes in UTF-8, so a cut at 60 bytes would leave 20 letters where a
    // cut at 60 characters leaves 60.
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("ố"), 80);
    write (root.getChildFile ("wide/index.html"), "x");
    // Each value is past its limit: the name goes from 80 to 60 characters, the description from
    // 200 to 160, the width from 10000 to 3840 and the height from 5 to 100.
    write (root.getChildFile ("wide/theme.json"),
           "{\"name\": \"" + longName + "\", \"width\": 10000, \"height\": 5, \"description\": \"" + juce::String::repeatedString ("d", 200) + "\"}");
    write (root.getChildFile ("plain/index.html"), "x");
    write (root.getChildFile ("broken/index.html"), "x");
    // The string and the object are left open, so parsing fails. The theme must stay in the list
    // with default values.
    write (root.getChildFile ("broken/theme.json"), "{\"name\": \"half");
    write (root.getChildFile ("array/index.html"), "x");
    write (root.getChildFile ("array/theme.json"), "[1, 2]");
    write (root.getChildFile ("huge/index.html"), "x");
    // This is valid JSON of more than 70,000 characters. If the name "big" does not show up, the
    // size was the reason and not the parser.
    write (root.getChildFile ("huge/theme.json"), "{\"name\": \"big\", \"pad\": \"" + juce::String::repeatedString ("p", 70000) + "\"}");
    write (root.getChildFile ("typed/index.html"), "x");
    // An empty name, a width that is text and a height that is not a whole number each fall back
    // to the default; 400.5 is not rounded.
    write (root.getChildFile ("typed/theme.json"), "{\"name\": \"\", \"width\": \"wide\", \"height\": 400.5}");
    write (root.getChildFile ("noindex/theme.json"), "{}");
    write (root.getChildFile (".hidden/index.html"), "x");
    write (root.getChildFile ("bad name/index.html"), "x");
    write (root.getChildFile ("kawaii/index.html"), "x"); // a built-in's name
    // Here index.html is a folder, so a check that the name merely exists would wrongly let the
    // theme in.
    root.getChildFile ("folderindex/index.html").createDirectory();

    themes = listUserScoreThemes();
    // The six are wide, plain, broken, array, huge and typed. A bad theme.json costs a theme its
    // own values, not its place in the list.
    EXPECT_EQ (themes.size(), 4u + 6u);
    for (const auto* skipped : { "noindex", ".hidden", "bad name", "folderindex" })
        EXPECT_EQ (find (themes, skipped), nullptr) << skipped;
    int kawaii = 0;
    for (const auto& t : themes)
        kawaii += t.id == "kawaii" ? 1 : 0;
    // Counted by hand because find stops at the first match and would not show a second entry.
    EXPECT_EQ (kawaii, 1);

    const auto* wide = find (themes, "wide");
    ASSERT_NE (wide, nullptr);
    EXPECT_FALSE (wide->builtIn);
    EXPECT_EQ (wide->name, longName.substring (0, 60));
    EXPECT_EQ (wide->name.length(), 60) << "characters, not bytes";
    EXPECT_EQ (wide->description.length(), 160);
    EXPECT_EQ (wide->width, 3840);
    EXPECT_EQ (wide->height, 100);
    struct Defaults
    {
        const char* id;
        juce::String name;
        int height;
    };
    // One theme without a theme.json and four with an unusable one give the same result: the
    // folder's name, no description, and 1280 by 720.
    for (const auto& d : { Defaults { "plain", "plain", 720 }, Defaults { "broken", "broken", 720 }, Defaults { "array", "array", 720 },
                           Defaults { "huge", "huge", 720 }, Defaults { "typed", "typed", 720 } })
    {
        const auto* t = find (themes, d.id);
        ASSERT_NE (t, nullptr) << d.id;
        EXPECT_EQ (t->name, d.name) << d.id;
        EXPECT_EQ (t->description, "") << d.id;
        EXPECT_EQ (t->width, 1280) << d.id;
        EXPECT_EQ (t->height, d.height) << d.id;
    }
    // Leaves no themes behind for whatever reads this folder next.
    root.deleteRecursively();
}

TEST (ScoreThemes, HtmlEscapingReplacesTheFourCharactersAmpersandFirst)
{
    // Were the ampersand replaced last, "&lt;" would turn into "&amp;lt;". Text that is already
    // escaped is escaped again, so "&amp;" becomes "&amp;amp;". The single quote is untouched, so
    // an attribute holding such text needs double quotes.
    EXPECT_EQ (escapeHtml ("a & <b> \"c\" 'd' &amp;"), "a &amp; &lt;b&gt; &quot;c&quot; 'd' &amp;amp;");
    EXPECT_EQ (escapeHtml (juce::String::fromUTF8 ("Tối giản")), juce::String::fromUTF8 ("Tối giản"));
}
