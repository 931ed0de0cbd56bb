// Every text the sources and the listed JUCE files pass for translation has a well-formed Vietnamese
// entry in resources/vi.txt, drawable in both embedded fonts, and every entry is still used.

#include "BuildPaths.h"
#include "support/TestEnv.h"
#include "TranslationFile.h"
#include "BinaryData.h"

#include <gtest/gtest.h>
#include <iostream>

using transcheck::Fault;

namespace
{
const char* const header = "language: Vietnamese\r\ncountries: vn\r\n# comment\r\n";

// JUCE module files whose translated texts the program shows. Add a file when the program shows
// another JUCE component.
const std::vector<transcheck::ListedFile> juceFilesShown = {
    { "juce_audio_utils/gui/juce_AudioDeviceSelectorComponent.cpp", "the Audio settings dialog is this selector" },
    { "juce_gui_basics/windows/juce_AlertWindow.cpp", "the selector reports a device that fails to open in a message box" },
    { "juce_gui_basics/widgets/juce_ComboBox.cpp", "an empty drop-down of the selector says \"(no choices)\"" },
    { "juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h", "the session file is saved through the standalone holder's chooser and alert" },
    { "juce_gui_basics/filebrowser/juce_FileChooserDialogBox.cpp", "the session file chooser, its \"New Folder\" and overwrite question" },
    { "juce_gui_basics/filebrowser/juce_FileBrowserComponent.cpp", "the session file chooser's buttons and places" },
};

juce::File juceModulesDir()
{
    // juce::File needs an absolute path, so the macro has to hold one.
    return juce::File (MIREL_JUCE_MODULES_DIR);
}

// The two embedded typefaces, read from the program's own resources.
const transcheck::FontCoverage& embeddedFonts()
{
    // Built on the first call and then shared by the tests of the process. The coverage object
    // cannot be copied, hence the pointer. A font that fails to load is reported only in the test
    // that happens to call first.
    static const auto fonts = [] {
        auto f = std::make_unique<transcheck::FontCoverage>();
        // The order of the names matters: fontsLacking lists fonts in the order they were added,
        // and ReportsNameThePlace compares that list as text.
        for (const char* name : { "BeVietnamProMedium_ttf", "BeVietnamProSemiBold_ttf" })
        {
            // For an unknown resource name the lookup yields null and a size of 0, which addFont
            // rejects, so a renamed resource shows up as a failure here.
            int size = 0;
            const char* data = BinaryData::getNamedResource (name, size);
            if (! f->addFont (name, data, (size_t) size))
                ADD_FAILURE() << "cannot read the font " << name;
        }
        return f;
    }();
    return *fonts;
}

// Keeps order and repetitions, so a test's expected list must follow the sequence in which check
// collects: faults of the file itself, unreadable files, texts built before translation, missing
// entries, then glyph and term faults entry by entry, and stale entries last. A misspelt key
// therefore gives missingEntry before staleEntry.
std::vector<Fault> faultsOf (const transcheck::Report& r)
{
    std::vector<Fault> faults;
    for (auto& p : r.problems)
        faults.push_back (p.fault);
    return faults;
}

// Runs the whole check on one source snippet and one translation, with no JUCE files and no data
// files. The stale check stays on by default, so an entry the snippet doesn't use is reported. The
// translation must bring its own header lines.
transcheck::Report checkFixture (const juce::String& source, const juce::String& translation)
{
    transcheck::Inputs in;
    in.program = transcheck::scanSource (source, "Fixture.cpp");
    in.fonts = &embeddedFonts();
    return transcheck::check (transcheck::parseTranslationFile (translation), in);
}

juce::String describe (const transcheck::Report& r)
{
    juce::String s;
    for (auto& p : r.problems)
        s << transcheck::faultName (p.fault) << (p.line > 0 ? " (line " + juce::String (p.line) + ")" : juce::String())
          << ": " << p.text << "\n";
    return s;
}
} // namespace

TEST (TranslationCheck, SourceTreeIsFullyTranslated)
{
    const auto root = mireltest::sourceDir();
    // Loaded as raw bytes, not as a string, so that the parser itself can see a byte-order mark or
    // invalid UTF-8.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (root.getChildFile ("resources/vi.txt").loadFileAsData (bytes));

    const auto file = transcheck::parseTranslationFile (bytes);

    transcheck::Inputs in;
    in.program = transcheck::scanSourceTree (root.getChildFile ("Source"));
    // Nothing else under tests is scanned, so the TRANS calls in the fixtures of this folder ask
    // for no entries. A text used both here and in Source counts once, because check reduces the
    // texts to distinct ones.
    in.program.add (transcheck::scanSourceTree (root.getChildFile ("tests/gallery")));   // its pages show translated texts
    in.juceFiles = transcheck::scanJuceFiles (juceModulesDir(), juceFilesShown);
    // Only JSON files directly in resources are read, not those in subfolders. Their strings serve
    // to excuse entries under the "From data files" heading from the stale check; no entry is
    // demanded for a data string.
    for (auto& json : root.getChildFile ("resources").findChildFiles (juce::File::findFiles, false, "*.json"))
    {
        const auto texts = transcheck::dataTextsOf (json.loadFileAsString());
        in.dataTexts.insert (texts.begin(), texts.end());
    }
    in.fonts = &embeddedFonts();
    // With no font loaded, fontsLacking returns an empty list for any character and the glyph
    // check would pass without testing anything. The count rules that out.
    ASSERT_EQ (in.fonts->size(), 2u);

    const auto report = transcheck::check (file, in);

    // Printed on success as well, so the coverage can be read from the log of a passing run.
    std::cout << "[ coverage ] " << report.coverageLine() << std::endl;
    EXPECT_TRUE (report.problems.empty()) << report.problems.size() << " problems:\n" << describe (report);
    // The parser fills in language and countries only when the header lines match exactly.
    EXPECT_EQ (file.language, "Vietnamese");
    EXPECT_EQ (file.countries, juce::StringArray ("vn"));
}

TEST (TranslationCheck, EachKindOfFaultIsCaught)
{
    // One row is a complete small run of the checker. The last two members have defaults, so most
    // rows leave them out.
    struct Case
    {
        const char* name;
        const char* source;
        const char* translation;    // UTF-8, without the header unless it starts with '!'
        // Compared as an ordered list: both the number of faults and their order must match.
        std::vector<Fault> expected;
        const char* juceSource = "";    // a listed JUCE file
        const char* dataFile = "";      // an embedded JSON file
    };

    // The e is followed by the combining marks U+0302 and U+0301. Writing them as bytes keeps an
    // editor that normalises text from turning them into one precomposed letter, which would leave
    // nothing to catch.
    const char* const decomposed = "\"Connected\" = \"\xc4\x90\xc3\xa3 ke\xcc\x82\xcc\x81t n\xe1\xbb\x91i\"";
    // U+212B is 8491 in decimal and falls in the range 8490 to 8491 of isPrecomposedNfc. The
    // embedded fonts have no glyph for it either, so its row expects two faults.
    const char* const angstrom = "\"Size\" = \"10 \xe2\x84\xab\"";   // U+212B ANGSTROM SIGN

    // Some counts need a reason. An entry with an empty translation is dropped by the parser, so
    // its text is also missing. Literals inside a rejected conditional are not texts, so both of
    // their entries turn stale. A character without a glyph is reported once per text: five
    // symbols with the check mark twice give four faults. "Master volume" keeps its term while
    // "EQ" and "Sound Card" lose theirs, which makes two.
    const Case cases[] = {
        { "clean", "TRANS (\"Open\"); TRANS (\"%n% files\");",
          "\"Open\" = \"Mở\"\n\"%n% files\" = \"%n% tệp\"", {} },
        { "missing entry", "TRANS (\"Save\");", "\"Open\" = \"Mở\"", { Fault::missingEntry, Fault::staleEntry } },
        { "case matters", "TRANS (\"open\");", "\"Open\" = \"Mở\"", { Fault::missingEntry, Fault::staleEntry } },
        { "renamed placeholder", "", "\"%n% files\" = \"%count% tệp\"", { Fault::placeholderMismatch } },
        { "dropped placeholder", "", "\"Hello %name%\" = \"Xin chào\"", { Fault::placeholderMismatch } },
        { "numbered placeholder", "", "\"%1 of %2\" = \"%1 trên %3\"", { Fault::placeholderMismatch } },
        { "printf placeholder", "", "\"%d songs\" = \"%s bài\"", { Fault::placeholderMismatch } },
        { "decomposed accents", "", decomposed, { Fault::notNfc } },
        { "NFC singleton", "", angstrom, { Fault::notNfc, Fault::missingGlyph } },
        { "duplicate key", "", "\"Open\" = \"Mở\"\n\"Close\" = \"Đóng\"\n\"Open\" = \"Mở ra\"", { Fault::duplicateKey } },
        { "no header", "", "!\"Open\" = \"Mở\"\n", { Fault::badShape, Fault::badShape } },
        { "header out of order", "", "!countries: vn\nlanguage: Vietnamese\n", { Fault::badShape, Fault::badShape } },
        { "byte-order mark", "", "!\xef\xbb\xbflanguage: Vietnamese\ncountries: vn\n", { Fault::badShape } },
        { "bare line", "", "Open = Mở", { Fault::badShape } },
        { "no equals sign", "", "\"Open\" \"Mở\"", { Fault::badShape } },
        { "tight spacing", "", "\"Open\"=\"Mở\"", { Fault::badShape } },
        { "text after entry", "", "\"Open\" = \"Mở\" x", { Fault::badShape } },
        { "unclosed quote", "", "\"Open\" = \"Mở", { Fault::badShape } },
        { "empty translation", "TRANS (\"Open\");", "\"Open\" = \"\"", { Fault::badShape, Fault::missingEntry } },
        { "concatenation", "TRANS (\"Hello \" + name);", "", { Fault::builtBeforeTranslation } },
        { "conditional", "TRANS (on ? \"On\" : \"Off\");", "\"On\" = \"Bật\"\n\"Off\" = \"Tắt\"",
          { Fault::builtBeforeTranslation, Fault::staleEntry, Fault::staleEntry } },
        { "method on the literal", "TRANS (juce::String (\"%n% s\").replace (\"%n%\", n));", "", { Fault::builtBeforeTranslation } },
        { "bare variable", "TRANS (preset.name); auto n = NEEDS_TRANS (\"Mint\");", "\"Mint\" = \"Bạc hà\"", {} },
        { "marked alternatives", "TRANS (on ? NEEDS_TRANS (\"On\") : NEEDS_TRANS (\"Off\"));",
          "\"On\" = \"Bật\"\n\"Off\" = \"Tắt\"", {} },
        { "JUCE text without entry", "TRANS (\"Open\");", "\"Open\" = \"Mở\"\n\"Test\" = \"Thử\"", { Fault::missingEntry },
          "testButton.reset (new TextButton (TRANS(\"Test\"), TRANS(\"Plays a test tone\")));" },
        { "glyphs the fonts lack", "TRANS (\"Done\");", "\"Done\" = \"Xong ✓ ➜ ● ♪ ✓\"",
          { Fault::missingGlyph, Fault::missingGlyph, Fault::missingGlyph, Fault::missingGlyph } },
        { "glyph in the key", "TRANS (\"Done ●\");", "\"Done ●\" = \"Xong\"", { Fault::missingGlyph } },
        { "arrow drawn as a path", "TRANS (\"Next →\");", "\"Next →\" = \"Tiếp → · • − © … – — ×\"", {} },
        { "English term translated", "TRANS (\"EQ settings\"); TRANS (\"Master volume\"); TRANS (\"Sound Card\");",
          "\"EQ settings\" = \"Cài đặt cân bằng\"\n\"Master volume\" = \"Âm lượng Master\"\n\"Sound Card\" = \"Card âm thanh\"",
          { Fault::termChanged, Fault::termChanged } },
        { "term in lower case", "TRANS (\"Delete preset\"); TRANS (\"Rename preset\"); TRANS (\"EQ on\");",
          "\"Delete preset\" = \"Xóa preset\"\n\"Rename preset\" = \"Đổi tên Preset\"\n\"EQ on\" = \"Bật EQ\"",
          { Fault::termChanged } },
        { "term only as part of a word", "TRANS (\"Monitoring\"); TRANS (\"Presets\");",
          "\"Monitoring\" = \"Kiểm âm\"\n\"Presets\" = \"Các Preset\"", {} },
        { "stale entry", "TRANS (\"Open\");", "\"Open\" = \"Mở\"\n\"Opne\" = \"Mở\"", { Fault::staleEntry } },
        { "entry of a data file", "TRANS (\"Open\");", "\"Open\" = \"Mở\"\n# == From data files\n\"Mint\" = \"Bạc hà\"", {},
          "", "{ \"presets\": [ { \"key\": \"mint\", \"name\": \"Mint\" } ] }" },
        { "data section entry in no data file", "TRANS (\"Open\");",
          "\"Open\" = \"Mở\"\n# == From data files\n\"Peach\" = \"Hồng đào\"", { Fault::staleEntry },
          "", "{ \"name\": \"Mint\" }" },
        { "data text outside the data section", "TRANS (\"Open\");",
          "\"Open\" = \"Mở\"\n# == Themes\n\"Mint\" = \"Bạc hà\"", { Fault::staleEntry },
          "", "{ \"name\": \"Mint\" }" },
        { "glossary's rejected form", "",
          "# Glossary: one form each.\n#   take (a recording)   bản thu (not bản ghi)\n#   default   mặc định\n"
          "\"Takes\" = \"Bản ghi\"\n\"Last take\" = \"bản ghi gần nhất\"\n"
          "\"Your take\" = \"Bản thu\"\n\"Notes\" = \"Ghi chú\"",
          { Fault::notGlossarySpelling, Fault::notGlossarySpelling } },
        // Learnt from the examples: oa and uy carry the mark on the first vowel of an open syllable.
        { "tone mark placement", "",
          "# Tone marks sit where the older common spelling puts them: hòa, thủy.\n"
          "\"Delete\" = \"Xoá\"\n\"Natural\" = \"Tự nhiên hoá\"\n\"Any\" = \"Tuỳ ý\"\n"
          "\"Erase\" = \"Xóa\"\n\"Done\" = \"Hoàn tất\"\n\"Precious\" = \"Quý\"\n\"Healthy\" = \"Khoẻ\"",
          { Fault::notGlossarySpelling, Fault::notGlossarySpelling, Fault::notGlossarySpelling } },
        { "no tone line, no tone rule", "", "\"Delete\" = \"Xoá\"", {} },
        { "CRLF lines", "TRANS (\"Open\");",
          "!language: Vietnamese\r\ncountries: vn\r\n# == Main\r\n\"Open\" = \"Mở\"\r\n# == From data files\r\n\"Mint\" = \"Bạc hà\"\r\n", {},
          "", "{ \"name\": \"Mint\" }" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A leading '!' means the rest is the whole file, used by rows that test the header or the
        // line endings. Other rows get the standard header in front and a final line break.
        const std::string raw = c.translation[0] == '!' ? std::string (c.translation + 1)
                                                        : std::string (header) + c.translation + "\n";
        const juce::MemoryBlock bytes (raw.data(), raw.size());

        transcheck::Inputs in;
        // The rows hold UTF-8, and juce::String takes a plain char pointer as ASCII, so the
        // accented texts need the explicit UTF-8 pointer.
        in.program = transcheck::scanSource (juce::CharPointer_UTF8 (c.source), "Fixture.cpp");
        // The texts are filled in directly instead of through scanJuceFiles, which reports a file
        // without texts as unreadable; rows that concern no JUCE file would fail on that.
        in.juceFiles.texts = transcheck::extractTranslatedTexts (juce::CharPointer_UTF8 (c.juceSource), "juce_Fixture.cpp");
        in.dataTexts = transcheck::dataTextsOf (juce::CharPointer_UTF8 (c.dataFile));
        in.fonts = &embeddedFonts();
        // Otherwise such a row would have to expect a staleEntry for each of its entries.
        in.staleCheck = *c.source != 0;   // rows without a source check the file alone

        const auto report = transcheck::check (transcheck::parseTranslationFile (bytes), in);
        EXPECT_EQ (faultsOf (report), c.expected) << describe (report);
    }
}

TEST (TranslationCheck, ReportsNameThePlace)
{
    // The argument mixes a literal with a variable, so it is listed as built and not as a text.
    // That leaves the entry "Hi" unused and gives three problems: the built text, the glyph and
    // the stale entry.
    const auto report = checkFixture ("int a;\n  label.setText (TRANS (\"Hello \"\n     + name), none);",
                                      juce::String (header) + juce::String (juce::CharPointer_UTF8 ("\"Hi\" = \"Chào ♪\"\n")));
    ASSERT_EQ (report.problems.size(), 3u) << describe (report);
    // The quoted code runs from the function name to the closing bracket of the call, without the
    // setText around it. The line break and indentation shrink to one space, while the blank
    // inside the quotes stays.
    EXPECT_EQ (report.problems[0].text, "Fixture.cpp:2: TRANS (\"Hello \" + name)");
    EXPECT_EQ (report.problems[1].line, 4);
    EXPECT_EQ (report.problems[1].text, juce::String (juce::CharPointer_UTF8 (
                                            "U+266A '♪' in \"Chào ♪\" lacks in BeVietnamProMedium_ttf, BeVietnamProSemiBold_ttf")));
    EXPECT_EQ (report.problems[2].fault, Fault::staleEntry);
    // A built text doesn't count as a source text, so the total is 0, and coverageLine gives
    // 100.0% for it instead of dividing by zero.
    EXPECT_EQ (report.coverageLine(), "0 of 0 source texts translated (100.0%), 0 of 0 JUCE texts; 1 entries in the file, "
                                      "1 stale, 0 kept for data files");
}

// Source literals and file entries are unescaped by different functions, scanSource and
// unescapeEntryText. A lookup succeeds only if both arrive at the same characters.
TEST (TranslationCheck, EscapesMatchTheSourceText)
{
    // After the compiler has undone one level, the file text still has a backslash before each
    // inner quote. That is how findCloseQuote tells them from the quotes that end a key or value.
    const juce::String translation = juce::String (header)
        + juce::String (juce::CharPointer_UTF8 ("\"Say \\\"hi\\\"\" = \"N\xc3\xb3i \\\"ch\xc3\xa0o\\\"\"\n\"One\\nTwo\" = \"M\xe1\xbb\x99t\\nHai\"\n"));
    const auto report = checkFixture ("TRANS (\"Say \\\"hi\\\"\"); TRANS (\"One\\nTwo\");", translation);
    EXPECT_TRUE (report.problems.empty()) << describe (report);
    // An empty problem list alone would also result if neither call had been recognised and the
    // entries were not checked; the count proves that both texts met their entry.
    EXPECT_EQ (report.translatedTexts, 2);

    const auto file = transcheck::parseTranslationFile (translation);
    ASSERT_EQ (file.entries.size(), 2u);
    EXPECT_EQ (file.entries[0].key, "Say \"hi\"");
    EXPECT_EQ (file.entries[0].value, juce::String (juce::CharPointer_UTF8 ("N\xc3\xb3i \"ch\xc3\xa0o\"")));
    EXPECT_EQ (file.entries[1].key, "One\nTwo");
}

TEST (TranslationCheck, ExtractsOnlyLiteralTranslationCalls)
{
    struct Case { const char* source; std::vector<const char*> texts; };
    // Only the first argument of juce::translate counts, so "fallback" is absent. The character
    // '"' and the separator in 1'000 are there because misreading either as an opening quote would
    // swallow the call behind it. The macro definition passes the parameter s, not a literal, so
    // only the use with "M" yields a text.
    const Case cases[] = {
        { "TRANS (\"A\")", { "A" } },
        { "TRANS(\"Say \\\"hi\\\"\")", { "Say \"hi\"" } },
        { "TRANS (\"Line\\tone\\nLine two\")", { "Line\tone\nLine two" } },
        { "TRANS (\"Joined \"\n       \"text\")", { "Joined text" } },
        { "juce::translate (\"B\"); juce :: translate (\"C\", \"fallback\"); i18n::translate (\"C2\")", { "B", "C", "C2" } },
        { "NEEDS_TRANS (\"D\")", { "D" } },
        { "// TRANS (\"E\")\n/* TRANS (\"F\")\n */ x = 1;", {} },
        { "TRANS (name); TRANS (\"x\" + y); TRANS (cond ? \"a\" : \"b\")", {} },
        { "auto s = \"TRANS (\\\"G\\\")\";", {} },
        { "translate (\"H\"); other::translate (\"H\"); MY_TRANS (\"H\")", {} },
        { "TRANS (\"\xc4\x90\xc3\xa3 l\xc6\xb0u\")", { "\xc4\x90\xc3\xa3 l\xc6\xb0u" } },
        { "auto q = '\"'; auto n = 1'000; TRANS (\"I\")", { "I" } },
        { "auto r = R\"x(TRANS (\"K\"))x\"; TRANS (\"L\")", { "L" } },
        { "TRANS (\"\")", {} },
        { "#define TRANS(s) ::juce::translate (s)\nTRANS (\"M\")", { "M" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        juce::StringArray got, want;
        for (auto& t : transcheck::extractTranslatedTexts (juce::CharPointer_UTF8 (c.source), "F.cpp"))
            got.add (t.text);
        for (auto* t : c.texts)
            want.add (juce::CharPointer_UTF8 (t));
        EXPECT_EQ (got, want);
    }

    const auto texts = transcheck::extractTranslatedTexts ("int a;\n\n  TRANS (\n  \"N\");", "ui/X.cpp");
    ASSERT_EQ (texts.size(), 1u);
    EXPECT_EQ (texts[0].where, "ui/X.cpp:4");
}

TEST (TranslationCheck, PlaceholderTokens)
{
    struct Case { const char* text; std::vector<const char*> tokens; };
    // A percent sign followed by a space starts no token, so "50% sure" and "10% dry" give none.
    // In "%02d" the printf form is tried before the numbered one, otherwise the token would be
    // "%02". In "%1%" a name can't begin with a digit, so the token is "%1" and the last sign is
    // left over.
    const Case cases[] = {
        { "%n% samples (~%ms% ms)", { "%ms%", "%n%" } },
        { "50% louder, 100% max", {} },
        { "%pct%% done", { "%pct%" } },
        { "%1 of %2", { "%1", "%2" } },
        { "%name% and %name%", { "%name%", "%name%" } },
        { "%d of %s, %.1f dB, %02d", { "%d", "%s", "%.1f", "%02d" } },
        { "50% sure, 10% dry", {} },
        { "%1%", { "%1" } },
    };
    for (auto& c : cases)
    {
        // A multiset ignores order but counts repetitions: a translation may move its
        // placeholders, yet dropping one of two "%name%" is a difference.
        std::multiset<juce::String> want;
        for (auto* t : c.tokens)
            want.insert (t);
        EXPECT_EQ (transcheck::placeholders (c.text), want) << c.text;
    }
}

TEST (TranslationCheck, ExtractsTheTextsOfJuceStyleCode)
{
    const auto fixture = mireltest::sourceDir().getChildFile ("tests/ui/fixtures/juce_TranslatedTextsFixture.cpp");
    ASSERT_TRUE (fixture.existsAsFile());

    // Two levels up from the fixture is tests/ui, which stands in for the JUCE modules folder; the
    // listed paths below are relative to it.
    const auto modules = fixture.getParentDirectory().getParentDirectory();
    const auto scan = transcheck::scanJuceFiles (modules, { { "fixtures/juce_TranslatedTextsFixture.cpp", "fixture" } });

    juce::StringArray got;
    for (auto& t : scan.texts)
        got.add (t.text);
    // In the order of the calls in the fixture, with escapes already decoded, as the quotes around
    // "opening" show.
    const juce::StringArray want { "nothing", "Show details...", "Clear",
                                   "Clears the list - sometimes needed after changing the device", "Input:", "Output:",
                                   "No items", "hello", "Error when \"opening\" the device!" };
    EXPECT_EQ (got, want);
    EXPECT_TRUE (scan.problems.empty());
    // The comparison above doesn't stop the test on failure, and front() on an empty vector is
    // undefined.
    ASSERT_FALSE (scan.texts.empty());
    EXPECT_EQ (scan.texts.front().where, "fixtures/juce_TranslatedTextsFixture.cpp:13");

    // Both ways to fail: a file that doesn't exist and one that exists without texts.
    // TranslationFile.h names TRANS only in comments and string literals, which the scan doesn't
    // take for calls.
    const auto missing = transcheck::scanJuceFiles (modules, { { "fixtures/juce_NoSuchFile.cpp", "gone" },
                                                               { "TranslationFile.h", "passes no literal texts" } });
    ASSERT_EQ (missing.problems.size(), 2u);
    EXPECT_EQ (missing.problems[0].fault, Fault::unreadableFile);
    EXPECT_TRUE (missing.texts.empty());
}

// Reads the real JUCE sources, so an update of JUCE that moves a listed file or drops one of these
// texts fails here.
TEST (TranslationCheck, ListedJuceFilesPassTheirTexts)
{
    const auto scan = transcheck::scanJuceFiles (juceModulesDir(), juceFilesShown);
    EXPECT_TRUE (scan.problems.empty()) << scan.problems.size() << " listed files unreadable, first: "
                                        << (scan.problems.empty() ? juce::String() : scan.problems[0].text);

    // A set, because several files may pass the same text; a count of 1 below therefore means
    // present, not used once.
    std::set<juce::String> texts;
    for (auto& t : scan.texts)
        texts.insert (t.text);
    for (const char* shown : { "Output:", "Input:", "Sample rate:", "Audio buffer size:", "Test", "Active output channels:",
                               "OK", "(no choices)" })
        EXPECT_EQ (texts.count (shown), 1u) << shown;
    // A lower bound on the distinct texts, to notice when the scan loses many of them although the
    // few named above are still found.
    EXPECT_GE (texts.size(), 25u);

    // Each listed file has to say why it is on the list. A reason needs at least 11 characters, so
    // a filler word such as "gone" would not do.
    for (auto& listed : juceFilesShown)
        EXPECT_GT (juce::String (listed.reason).length(), 10) << listed.path;
}
