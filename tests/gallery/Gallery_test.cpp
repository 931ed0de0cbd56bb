// Runs mirel-gallery on a private X server and checks its pictures.

#include "support/ChildProcesses.h"
#include "support/XServerWithoutWindowManager.h"
#include "support/SamePixels.h"
#include "support/TestEnv.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <map>
#include <unordered_map>

namespace
{
// Shards render on X servers of their own: a pop-up menu closes when another program's window
// takes the focus, so pages that capture a menu cannot share a screen with other renderers.
struct ShardScreen
{
    // Members are initialised in declaration order, so this server's constructor has run before
    // DISPLAY is read into the next member. Swapped, each entry would read the variable too early.
    mireltest::PrivateXServer server { false };
    juce::String display { juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) };
};
// At namespace scope, so the servers are built before the tests run and are shared by both tests
// that start several processes. The array's length also sets the number of shards.
ShardScreen shardScreens[4];

// Two themes by two languages make the four pictures that problemsOf counts and compares. Its
// literal keys, such as "obsidian." and ".en", repeat these names and must change with them.
const char* const themes[] = { "obsidian", "studio_light" };
const char* const languages[] = { "vi", "en" };

struct Listed
{
    juce::String name;
    int width = 0, height = 0;
    // Comes from the listing. When set, problemsOf accepts equal vi and en pictures; equal dark
    // and light pictures are still a problem.
    bool neutral = false;
};

struct Run
{
    // Stays -1 when the process could not be started; runGalleries stores -2 when it ran past the
    // deadline. Both differ from 0, so a check for success fails on them.
    int exitCode = -1;
    juce::String output;
};

// Several gallery processes at once, each with its own arguments; all wait on one deadline.
std::vector<Run> runGalleries (const std::vector<juce::StringArray>& argLists, const std::vector<juce::StringArray>& envs)
{
    std::vector<Run> runs (argLists.size());
    std::vector<int> children;
    std::vector<juce::File> logs;
    for (size_t i = 0; i < argLists.size(); ++i)
    {
        logs.push_back (mireltest::testHome().getChildFile ("gallery-" + juce::String (juce::Random::getSystemRandom().nextInt()) + ".log"));
        // Every process is started before the first wait, so they run side by side. envs may be
        // shorter than argLists; a process without an entry gets an empty list.
        children.push_back (mireltest::spawn (juce::File (MIREL_GALLERY_PATH), argLists[i], i < envs.size() ? envs[i] : juce::StringArray(), logs.back()));
    }
    // One limit of 1100 seconds for the whole group, not for each process. If the first takes 400
    // s, the second can still be waited on for 700 s; one reached after the limit gets 0 ms.
    const auto deadline = juce::Time::getMillisecondCounter() + 1100000u;
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (children[i] < 0)
            continue;
        const auto now = juce::Time::getMillisecondCounter();
        if (! mireltest::waitFor (children[i], (int) (deadline > now ? deadline - now : 0u), &runs[i].exitCode))
        {
            // A process still running at the deadline is ended here. Its log is read below all the
            // same, so the failure message can show how far it got.
            mireltest::terminate (children[i]);
            runs[i].exitCode = -2;
        }
        runs[i].output = logs[i].loadFileAsString();
    }
    return runs;
}

Run runGallery (const juce::StringArray& args, const juce::StringArray& env = {})
{
    return runGalleries ({ args }, { env }).front();
}

// Turns the text of a --list run into pages. A line of name, tab, 640x480, tab, neutral gives
// width 640, height 480 and neutral set; without the third field, neutral stays false.
std::vector<Listed> parseListing (const juce::String& text)
{
    std::vector<Listed> pages;
    for (auto& line : juce::StringArray::fromLines (text))
    {
        const auto parts = juce::StringArray::fromTokens (line, "\t", {});
        // Lines without a second field holding an x are skipped, not reported, so blank lines or
        // messages between the pages do no harm. A text without pages gives an empty list, which
        // the tests check for.
        if (parts.size() < 2 || ! parts[1].containsChar ('x'))
            continue;
        Listed l;
        l.name = parts[0];
        l.width = parts[1].upToFirstOccurrenceOf ("x", false, false).getIntValue();
        l.height = parts[1].fromFirstOccurrenceOf ("x", false, false).getIntValue();
        l.neutral = parts.size() > 2 && parts[2] == "neutral";
        pages.push_back (l);
    }
    return pages;
}

// Has to give the file name the gallery writes: quick/panel-416 in obsidian and vi is
// quick_panel-416.obsidian.vi.png.
juce::File pictureOf (const juce::File& dir, const Listed& page, const char* theme, const char* lang)
{
    return dir.getChildFile (page.name.replaceCharacter ('/', '_') + "." + theme + "." + lang + ".png");
}

using mireltest::samePixels;

// Share of the pixels away from the most common colour, and the number of colours.
std::pair<double, size_t> spread (const juce::Image& image)
{
    std::unordered_map<juce::uint32, int> counts;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++counts[pixels.getPixelColour (x, y).getARGB()];
    int dominant = 0;
    for (auto& [colour, n] : counts)
        dominant = juce::jmax (dominant, n);
    // Turned into double before multiplying, so a large picture does not overflow int. In a 100 x
    // 100 picture with 9900 background pixels the share is 0.01; an empty picture gives 0 instead
    // of a division by zero.
    const double total = (double) image.getWidth() * image.getHeight();
    return { total > 0 ? (total - dominant) / total : 0.0, counts.size() };
}

// Everything wrong with one page's pictures; empty when they pass.
juce::StringArray problemsOf (const juce::File& dir, const Listed& page)
{
    juce::StringArray problems;
    std::map<juce::String, juce::Image> images;
    for (auto* theme : themes)
        for (auto* lang : languages)
        {
            const auto file = pictureOf (dir, page, theme, lang);
            // A file that is absent and one that cannot be decoded both give an invalid image, so
            // both are reported as missing.
            const auto image = juce::ImageFileFormat::loadFrom (file);
            const juce::String key = juce::String (theme) + "." + lang;
            if (! image.isValid())
            {
                problems.add (file.getFileName() + " is missing");
                continue;
            }
            if (image.getWidth() != page.width || image.getHeight() != page.height)
                problems.add (file.getFileName() + " is " + juce::String (image.getWidth()) + "x" + juce::String (image.getHeight()));
            const auto [away, colours] = spread (image);
            // One colour alone, or under 2 % of the pixels away from the main one, counts as
            // blank: a share of 0.01 fails, 0.02 passes. A wrong size above does not stop this
            // check, so one picture can give two problems.
            if (colours < 2 || away < 0.02)
                problems.add (file.getFileName() + " is blank (" + juce::String (away * 100.0, 2) + " % away from its main colour)");
            images[key] = image;
        }
    // The comparisons below need all four pictures. With one gone, operator[] would insert a null
    // image and the result would say nothing about the page.
    if (images.size() != 4)
        return problems;

    for (auto* lang : languages)
        if (samePixels (images[juce::String ("obsidian.") + lang], images[juce::String ("studio_light.") + lang]))
            problems.add (juce::String ("dark and light pictures are the same (") + lang + ")");

    if (! page.neutral)
        for (auto* theme : themes)
            if (samePixels (images[juce::String (theme) + ".vi"], images[juce::String (theme) + ".en"]))
                problems.add (juce::String ("the vi and en pictures are the same (") + theme
                              + "): a text escapes translation, or the page is language-neutral");
    return problems;
}

class Gallery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        out = mireltest::testHome().getChildFile ("gallery-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
        // Made here: shards started together would each try to make it, and all but one fail.
        ASSERT_TRUE (out.createDirectory().wasOk()) << out.getFullPathName();
    }

    // A new folder for each test, because googletest builds one fixture object per test; the
    // pictures of one test cannot pass for those of another.
    juce::File out;
};
} // namespace

TEST_F (Gallery, EveryPageRendersFourDistinctPictures)
{
    const auto listing = runGallery ({ "--list" });
    ASSERT_EQ (listing.exitCode, 0) << listing.output;
    const auto pages = parseListing (listing.output);
    ASSERT_FALSE (pages.empty()) << listing.output;
    bool anyNeutral = false;
    for (auto& p : pages)
    {
        EXPECT_FALSE (p.name.startsWith ("fixture/")) << p.name;
        EXPECT_GT (p.width, 0);
        EXPECT_GT (p.height, 0);
        anyNeutral = anyNeutral || p.neutral;
    }
    EXPECT_TRUE (anyNeutral);   // the icon sheet

    // The pages in four shards, each rendered by its own process into its own folder.
    constexpr size_t shards = std::size (shardScreens);
    std::vector<juce::StringArray> argLists (shards), envs (shards);
    for (size_t k = 0; k < shards; ++k)
    {
        ASSERT_TRUE (shardScreens[k].server.available()) << shardScreens[k].server.problem();
        argLists[k].add (out.getChildFile ("shard-" + juce::String ((int) k)).getFullPathName());
        envs[k].add ("DISPLAY=" + shardScreens[k].display);
    }
    // Dealt out in turn: with four shards, page 5 goes to shard 1. The check below uses the same
    // remainder to find the folder. The output folder was added above and stays the first
    // argument, before the page names.
    for (size_t i = 0; i < pages.size(); ++i)
        argLists[i % shards].add (pages[i].name);
    const auto runs = runGalleries (argLists, envs);
    for (auto& run : runs)
        ASSERT_EQ (run.exitCode, 0) << run.output;

    for (size_t i = 0; i < pages.size(); ++i)
    {
        const auto dir = out.getChildFile ("shard-" + juce::String ((int) (i % shards)));
        const auto& page = pages[i];
        // The second problemsOf call loads and compares the pictures again, but only when the
        // check has failed and its message is built.
        EXPECT_TRUE (problemsOf (dir, page).isEmpty()) << page.name << ":\n" << problemsOf (dir, page).joinIntoString ("\n");
        EXPECT_TRUE (dir.getChildFile ("index.html").loadFileAsString().contains (
            pictureOf (dir, page, "studio_light", "en").getFileName()))
            << page.name;
    }
}

// Two runs give the same pictures, also when a run first shows a page that stores something
// (the key strip writes singers): pages that animate, blink or keep state are caught here.
TEST_F (Gallery, TwoRunsGiveIdenticalPictures)
{
    const juce::StringArray sample { "edgebar/horizontal", "main/sing-920-busy", "preset-cell/rename-dialog",
                                     "preset-cell/save-dialog", "prompts/welcome-760", "quick/panel-416",
                                     "quick/panel-900-preview", "rec/record-menu-program", "recorder/recording", "recorder/tip", "score/strip",
                                     "support/code-card", "tune/confirm-overwrite", "tune/custom-scale",
                                     "tune/idle-saved", "tune/off" };
    std::vector<juce::StringArray> argLists (2), envs (2);
    for (size_t k = 0; k < 2; ++k)
    {
        ASSERT_TRUE (shardScreens[k].server.available()) << shardScreens[k].server.problem();
        argLists[k].add (out.getChildFile ("run-" + juce::String ((int) k)).getFullPathName());
        argLists[k].addArray (sample);
        envs[k].add ("DISPLAY=" + shardScreens[k].display);
    }
    // Only run 0 gets this page. It is not in sample, so its own picture is not compared; what
    // counts is whether it changes the others.
    argLists[0].add ("main/key-strip");
    const auto runs = runGalleries (argLists, envs);
    for (auto& run : runs)
        ASSERT_EQ (run.exitCode, 0) << run.output;

    for (auto& name : sample)
        for (auto* theme : themes)
            for (auto* lang : languages)
            {
                const Listed page { name };
                const auto a = juce::ImageFileFormat::loadFrom (pictureOf (out.getChildFile ("run-0"), page, theme, lang));
                const auto b = juce::ImageFileFormat::loadFrom (pictureOf (out.getChildFile ("run-1"), page, theme, lang));
                ASSERT_TRUE (a.isValid() && b.isValid()) << name << " " << theme << " " << lang;
                EXPECT_TRUE (samePixels (a, b)) << name << " " << theme << " " << lang;
            }
}

TEST_F (Gallery, LanguageCheckCatchesTextThatEscapesTranslation)
{
    const juce::StringArray env { "MIREL_GALLERY_FIXTURES=1" };
    // The listing is expected to hold just the pages named here, in this order; the indexes below
    // rely on it.
    const auto listing = runGallery ({ "--list", out.getFullPathName(), "fixture/english", "fixture/english-neutral" }, env);
    ASSERT_EQ (listing.exitCode, 0) << listing.output;
    const auto pages = parseListing (listing.output);
    ASSERT_EQ (pages.size(), 2u) << listing.output;

    const auto run = runGallery ({ out.getFullPathName(), "fixture/english", "fixture/english-neutral" }, env);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto hardCoded = problemsOf (out, pages[0]);
    ASSERT_EQ (pages[0].name, "fixture/english");
    // Exactly two: one equal vi and en pair for each theme. A further problem, such as a blank
    // picture, would change the count and show that the fixture fails for another reason.
    ASSERT_EQ (hardCoded.size(), 2) << hardCoded.joinIntoString ("\n");
    EXPECT_TRUE (hardCoded[0].contains ("vi and en pictures are the same"));

    ASSERT_EQ (pages[1].name, "fixture/english-neutral");
    EXPECT_TRUE (pages[1].neutral);
    EXPECT_TRUE (problemsOf (out, pages[1]).isEmpty()) << problemsOf (out, pages[1]).joinIntoString ("\n");
}

TEST_F (Gallery, FailingOrUnknownPagesGiveAnErrorExit)
{
    // Without this variable the page would be hidden, and the error exit would not show that the
    // failing page causes it. The output must name the page as well.
    const juce::StringArray env { "MIREL_GALLERY_FIXTURES=1" };
    const auto failing = runGallery ({ out.getFullPathName(), "fixture/failing" }, env);
    EXPECT_NE (failing.exitCode, 0);
    EXPECT_TRUE (failing.output.contains ("fixture/failing")) << failing.output;

    const auto unknown = runGallery ({ out.getFullPathName(), "no/such-page" });
    EXPECT_NE (unknown.exitCode, 0);
    EXPECT_TRUE (unknown.output.contains ("no/such-page")) << unknown.output;

    // Fixture pages stay hidden without the variable.
    EXPECT_NE (runGallery ({ out.getFullPathName(), "fixture/english" }).exitCode, 0);
    EXPECT_NE (runGallery ({}).exitCode, 0);   // no output folder
}
