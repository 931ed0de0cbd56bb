// Score card file names and saving the pictures as new PNG files.
#include "karaoke/ScoreCardFiles.h"

#include "support/NoFileWrites.h"
#include "support/PrivateHome.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using karaokescore::ScoreMoment;

// The fixed fields decide most of the expected names: score 86.4 is written as 86 and grade index
// 3 as S. A case therefore differs only in its kind and title unless the test changes a field
// afterwards.
ScoreMoment moment (int kind, const juce::String& song)
{
    ScoreMoment card;
    card.kind = kind;
    card.score = 86.4f;
    card.gradeIndex = 3;
    card.combo = 12;
    card.noteName = "G#4";
    card.song = song;
    return card;
}

// Decodes the bytes as UTF-8 explicitly. In the titles below, a literal is split as in "\xb0""a"
// where the next letter is also a hex digit; unsplit, the escape would swallow that letter.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// One opaque colour fills the picture, so after a save and a load every pixel can be compared
// exactly.
juce::Image smallImage()
{
    juce::Image image (juce::Image::ARGB, 6, 4, true);
    image.clear (image.getBounds(), juce::Colour (0xFF336699));
    return image;
}

TEST (ScoreCardFileName, NamesFromTheCardAndTitle)
{
    // As a slug this is 39 letters, a dash, then more. A cut at 40 would end on that dash, so the
    // expected name keeps just the 39 letters.
    const juce::String longTitle = juce::String::repeatedString ("a", 39) + " bcd efg";
    struct Case
    {
        const char* what;
        ScoreMoment card;
        // The kind picks the middle part: 0 gives score and grade, 1 gives the combo, 2 gives the
        // note with # written as s. A title that leaves no letters or digits adds no dash either.
        // The letter Đ has no Unicode decomposition, so stripping marks alone would not turn it
        // into d.
        juce::String expected;
    } cases[] = {
        { "Vietnamese title", moment (0, utf8 ("M\xc6\xb0""a Tr\xc3\xaan Ph\xe1\xbb\x91 Hu\xe1\xba\xbf (Karaoke)")),
          "mirel-86-S-mua-tren-pho-hue-karaoke.png" },
        { "punctuation only", moment (0, "?!... (-) *"), "mirel-86-S.png" },
        { "cut to 40 without a trailing dash", moment (0, longTitle),
          "mirel-86-S-" + juce::String::repeatedString ("a", 39) + ".png" },
        { "high note with a sharp", moment (2, "Song"), "mirel-not-cao-Gs4-song.png" },
        { "combo without a title", moment (1, ""), "mirel-combo-x12.png" },
        { "control character and leading dot", moment (0, utf8 (".\x01hidden\x1f name\n")), "mirel-86-S-hidden-name.png" },
        { "capital letters with marks", moment (0, utf8 ("\xc4\x90\xc3\x8aM \xe1\xbb\xb0 Y\xc3\x8aU")), "mirel-86-S-dem-u-yeu.png" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (karaokescore::scoreCardFileName (c.card), c.expected) << c.what;

    auto half = moment (0, "x");
    half.score = 86.5f; // halves go to the even number
    EXPECT_EQ (karaokescore::scoreCardFileName (half), "mirel-86-S-x.png");
    // Together with 86.5 this pins the rule: 86.5 goes down to 86 and 87.5 goes up to 88, which
    // neither always-up nor always-down rounding of halves would give.
    half.score = 87.5f;
    half.gradeIndex = 12;
    EXPECT_EQ (karaokescore::scoreCardFileName (half), "mirel-88-SSS-x.png");
}

TEST (ScoreCardFileName, LegalNamesForSaving)
{
    const struct
    {
        // The long case keeps its extension: 124 letters plus the four characters of .png make
        // 128. A name with nothing left after its dots are dropped falls back to mirel.png.
        juce::String given, expected;
    } cases[] = {
        { "", "mirel.png" },
        { "..hidden.png", "hidden.png" },
        { utf8 ("a\x01:b?<c>/d\\e\"#@,;*^|.png"), "abcde.png" },
        { "...", "mirel.png" },
        { juce::String::repeatedString ("x", 200) + ".png", juce::String::repeatedString ("x", 124) + ".png" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (karaokescore::legalImageFileName (c.given), c.expected) << c.given;
}

TEST (ScoreCardSave, EverySaveMakesANewFileInPictures)
{
    const auto home = mireltest::makePrivateHome ("/tmp/mirel-cardsave-XXXXXX");
    ASSERT_NE (home, juce::File());
    const auto folder = home.getChildFile ("Pictures/Mirel Studio");
    // The folder must be missing at this point, so that the first save has to create it.
    ASSERT_FALSE (folder.exists());

    const auto first = karaokescore::saveImageToPictures (smallImage(), "mirel-86-S-song.png");
    const auto second = karaokescore::saveImageToPictures (smallImage(), "mirel-86-S-song.png");
    EXPECT_EQ (first, folder.getChildFile ("mirel-86-S-song.png"));
    // The second save returns the numbered path, so a caller must use the returned file and not
    // the name it asked for.
    EXPECT_EQ (second, folder.getChildFile ("mirel-86-S-song2.png"));

    // A name taken by someone else is left alone; a base ending in a digit gets "_".
    ASSERT_TRUE (folder.getChildFile ("mirel-combo-x12.png").replaceWithText ("theirs"));
    // Without the underscore the name would end in x122 and read as a combo of 122.
    EXPECT_EQ (karaokescore::saveImageToPictures (smallImage(), "mirel-combo-x12.png"), folder.getChildFile ("mirel-combo-x12_2.png"));
    EXPECT_EQ (folder.getChildFile ("mirel-combo-x12.png").loadFileAsString(), "theirs");

    EXPECT_EQ (karaokescore::saveImageToPictures (smallImage(), ""), folder.getChildFile ("mirel.png"));

    struct stat info {};
    ASSERT_EQ (::stat (second.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0644u & ~(unsigned) ::umask (::umask (0)));
    // Loading the second file proves that the numbered copy is a complete PNG too, and not just a
    // reserved name.
    const auto back = juce::ImageFileFormat::loadFrom (second);
    ASSERT_TRUE (back.isValid());
    EXPECT_EQ (back.getWidth(), 6);
    EXPECT_EQ (back.getPixelAt (3, 2), juce::Colour (0xFF336699));
    home.deleteRecursively();
}

TEST (ScoreCardSave, FailuresGiveNoFile)
{
    const mireltest::ScopedTempFolder temp ("mirel-cardsave");
    const auto folder = temp.folder.getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory());
    // Mode 0555 lets the folder be listed and entered but not written to, so creating a file in it
    // fails for an ordinary user.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    {
        // The braces end this guard right after the one save, before the test writes files again
        // below.
        mireltest::NoFileWrites noWrites (::geteuid() == 0); // root writes a read-only folder anyway
        EXPECT_EQ (karaokescore::saveImageIntoFolder (smallImage(), "card.png", folder), juce::File());
    }
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    // The flags do not ask to skip hidden entries, so a leftover temporary file with a leading dot
    // would be counted as well.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "no half-written file left";

    // Here the target path exists but is a regular file, so it can neither hold the picture nor be
    // created as a folder.
    const auto plainFile = temp.folder.getChildFile ("file");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    EXPECT_EQ (karaokescore::saveImageIntoFolder (smallImage(), "card.png", plainFile), juce::File());
    EXPECT_EQ (karaokescore::saveImageIntoFolder (juce::Image(), "card.png", temp.folder), juce::File());
}
} // namespace
