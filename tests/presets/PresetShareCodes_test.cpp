/*
 * Checks the import and export of preset codes: "MR2:" followed by a zlib-compressed JSON document
 * in base64url, next to plain JSON and older codes such as MR1 and LU1. The fixture's static
 * helpers build documents and codes, and two wrappers run importPresetCode on them against the
 * fixture's parameter host. The wrappers also check the result flag and the error text, so a test
 * hands in a string and compares a message or the fields of a preset. The first tests start from
 * host values instead, go through captureSharedPreset and exportPresetCode, and read the code back
 * with a second host or with Python.
 */
#include "presets/PresetShareCodes.h"
#include "dsp/ParamIDs.h"
#include "ParameterHost.h"
#include "presets/CommunityPresets.h"
#include "services/JsonWriter.h"
#include "I18n.h"

#include <gtest/gtest.h>

namespace
{
// Both texts are shared by several rows and must match the importer's wording exactly, since the
// tests compare whole messages.
const char* damaged = "This preset code is damaged. Copy it again in full.";
const char* tooLarge = "This preset code is too large.";

// GoogleTest builds a new fixture for each test, so values set on the host in one test don't reach
// the next.
struct ShareCodes : ::testing::Test
{
    // The tests compare messages as literal English text, so the translation state is set before
    // each one instead of being taken over from an earlier test.
    void SetUp() override { i18n::applyTranslation (true); }

    mireltest::ParameterHost host;

    // zlib (or gzip with windowBits 31) of the bytes, as base64url without padding behind "MR2:".
    static juce::String codeOfBytes (const void* data, size_t size, bool gzip = false)
    {
        // The compressor writes its last bytes when it is destroyed. The inner block ends its life
        // before getData() is read; without it the code would hold an unfinished stream.
        juce::MemoryOutputStream compressed;
        {
            juce::GZIPCompressorOutputStream z (compressed, 9, gzip ? 31 : 0);
            z.write (data, size);
        }
        return "MR2:" + juce::Base64::toBase64 (compressed.getData(), compressed.getDataSize())
                            .replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=");
    }

    // The size is the UTF-8 byte count without the terminating null, so non-ASCII names are
    // compressed in full.
    static juce::String codeOfText (const juce::String& json) { return codeOfBytes (json.toRawUTF8(), json.getNumBytesAsUTF8()); }

    // A preset document padded with blanks inside its name string to exactly `bytes` bytes.
    static juce::String documentOfSize (size_t bytes)
    {
        // Both parts are plain ASCII, so length() equals their size in bytes. Head and tail take
        // 35 + 2 = 37 bytes, the smallest size that can be asked for; 65536 gives 65499 blanks.
        const juce::String head = "{\"mirel\":\"preset\",\"v\":2,\"name\":\"Big", tail = "\"}";
        return head + juce::String::repeatedString (" ", (int) (bytes - (size_t) head.length() - (size_t) tail.length())) + tail;
    }

    // For text that must be refused. The error starts as "stale", so an import that fails without
    // writing a message returns that word and the caller's comparison fails.
    juce::String importError (const juce::String& text)
    {
        SharedPreset preset;
        juce::String error = "stale";
        EXPECT_FALSE (importPresetCode (text, host.tree, preset, error)) << text.substring (0, 80);
        return error;
    }

    // For text that must be accepted. It uses EXPECT because ASSERT can't be used in a function
    // that returns a value; after a failed import the test goes on with whatever the preset then
    // holds.
    SharedPreset imported (const juce::String& text)
    {
        SharedPreset preset;
        juce::String error;
        EXPECT_TRUE (importPresetCode (text, host.tree, preset, error)) << error << " for " << text.substring (0, 80);
        EXPECT_TRUE (error.isEmpty());
        return preset;
    }

    // Older codes carry the JSON as plain base64 of its UTF-8 bytes, uncompressed, with the
    // standard alphabet and its padding.
    static juce::String legacy (const juce::String& prefix, const juce::String& json)
    {
        return prefix + juce::Base64::toBase64 (json);
    }

    // Gives the trimmed output of the script. A start failure or a non-zero exit comes back as
    // text too, so the caller's comparison fails and prints the reason. The output is read to its
    // end before the exit code is asked for.
    static juce::String python (const juce::String& script, const juce::String& argument)
    {
        juce::ChildProcess p;
        if (! p.start (juce::StringArray { "python3", "-c", script, argument }))
            return "no python";
        auto out = p.readAllProcessOutput();
        return p.getExitCode() == 0 ? out.trim() : "exit " + juce::String (p.getExitCode()) + ": " + out;
    }
};
} // namespace

TEST_F (ShareCodes, ExportThenImportGivesBackTextsAndEveryValueOffItsDefault)
{
    host.set (ParamIDs::AUTOTUNE_AMOUNT, 73.25f);
    host.set (ParamIDs::REVERB_MODE, 2.0f);
    host.set (ParamIDs::HARMONY_ON, 1.0f);
    host.set (ParamIDs::MIC_VOLUME, 3.5f);
    // The name has a double blank and a tab, and the description a line break. After the round
    // trip the blanks are one, the tab is gone without leaving a blank ("ấm\tvui" becomes
    // "ấmvui"), and the line break in the description is kept.
    auto captured = captureSharedPreset (host.tree, juce::CharPointer_UTF8 ("Gi\xe1\xbb\x8dng  \xe1\xba\xa5m\tvui"), "Ngoc", "Line one\nline two");
    const auto code = exportPresetCode (captured, host.tree);
    EXPECT_TRUE (code.startsWith ("MR2:"));
    // None of these characters may appear, because '+', '/' and '=' are outside the unpadded
    // base64url alphabet and a blank or line break would end the body early.
    EXPECT_FALSE (code.containsAnyOf ("+/= \n"));

    // A second host keeps the exporter's values out of the import, so what comes back can only
    // have travelled in the code.
    mireltest::ParameterHost other;
    SharedPreset back;
    juce::String error;
    // The code sits inside a sentence. The full stop after it isn't a base64url character, so the
    // body ends there.
    ASSERT_TRUE (importPresetCode ("Try this: " + code + ". Bye", other.tree, back, error)) << error;
    EXPECT_EQ (back.name, juce::String (juce::CharPointer_UTF8 ("Gi\xe1\xbb\x8dng \xe1\xba\xa5mvui")));
    EXPECT_EQ (back.author, "Ngoc");
    EXPECT_EQ (back.desc, "Line one\nline two");
    EXPECT_EQ (back.app, captured.app);
    EXPECT_TRUE (back.completeSound);
    // The export rounds to three decimals, so the expected value is the host's own value rounded
    // the same way and not the literal 73.25.
    EXPECT_DOUBLE_EQ ((double) back.sound[ParamIDs::AUTOTUNE_AMOUNT], roundTo3Decimals (host.value (ParamIDs::AUTOTUNE_AMOUNT)));
    EXPECT_EQ ((double) back.sound[ParamIDs::REVERB_MODE], 2.0);
    EXPECT_EQ ((double) back.sound[ParamIDs::HARMONY_ON], 1.0);
    EXPECT_FALSE (back.sound.contains (ParamIDs::VIBRATO)) << "defaults are left out";
    EXPECT_DOUBLE_EQ ((double) back.device[ParamIDs::MIC_VOLUME], roundTo3Decimals (host.value (ParamIDs::MIC_VOLUME)));

    // complete: applying it on the other tree gives every sound value of the first
    applySharedPreset (back, other.tree);
    // Rounding to three decimals moves a value by at most 0.0005, which the tolerance of 0.001
    // covers.
    for (const auto& id : sharedSoundParameterIds())
        EXPECT_NEAR (other.value (id), host.value (id), 0.001) << id;
    EXPECT_NE (other.value (ParamIDs::MIC_VOLUME), host.value (ParamIDs::MIC_VOLUME)) << "device never applied";
}

// Python's zlib, base64 and json modules act as an independent second implementation, so a mistake
// made alike in our writer and our reader would still show.
TEST_F (ShareCodes, PythonReadsOurBodyAndOurImportReadsPythonsCode)
{
    host.set (ParamIDs::ECHO_MIX, 44.0f);
    const auto code = exportPresetCode (captureSharedPreset (host.tree, juce::CharPointer_UTF8 ("\xc4\x90\xc3\xaam"), {}, {}), host.tree);
    // [4:] drops "MR2:", and the expression after it restores the padding: a body of 90 characters
    // gets -90 % 4 = 2 signs. The name is printed as hex so that the console's encoding can't
    // change it.
    const auto readBack = python ("import sys,base64,zlib,json\n"
                                  "b=sys.argv[1][4:]\n"
                                  "d=json.loads(zlib.decompress(base64.urlsafe_b64decode(b+'='*(-len(b)%4))).decode('utf-8'))\n"
                                  "print(d['mirel'], d['v'], d['name'].encode('utf-8').hex(), d['sound']['ECHO_MIX'])\n",
                                  code);
    // The hex is the UTF-8 of "Đêm". Python would print 44.0 for a number written with a fraction,
    // so this also checks that a whole value is written as 44.
    EXPECT_EQ (readBack, "preset 2 " + juce::String ("c490c3aa6d") + " 44");

    const auto pythonCode = python ("import base64,zlib,json\n"
                                    "t=json.dumps({'mirel':'preset','v':2,'name':'Py','sound':{'REVERB_MIX':12.5,'TUNE_ON':False}},"
                                    "separators=(',',':')).encode()\n"
                                    "print('MR2:'+base64.urlsafe_b64encode(zlib.compress(t,9)).decode().rstrip('='))\n",
                                    {});
    // The JSON false for TUNE_ON must arrive as the number 0, like the other parameter values.
    const auto preset = imported (pythonCode);
    EXPECT_EQ (preset.name, "Py");
    EXPECT_EQ ((double) preset.sound[ParamIDs::REVERB_MIX], 12.5);
    EXPECT_EQ ((double) preset.sound[ParamIDs::TUNE_ON], 0.0);
}

TEST_F (ShareCodes, BadInputEndsInItsMessage)
{
    const auto doc = juce::String ("{\"mirel\":\"preset\",\"v\":2,\"name\":\"A\"}");
    // The body alone, without "MR2:", so that rows can put something wrong in front of it or cut
    // it.
    const auto good = codeOfText (doc).substring (4);
    // Ten megabytes of one character shrink to roughly 10 KB, so the code passes the limit on the
    // text's length. Only a limit on the unpacked size can refuse it, and that must answer before
    // the JSON is looked at.
    std::string tenMb (10 * 1024 * 1024, '{');

    // A whole stream of a 3000-byte document, closed by the end of the block; the table below uses
    // its first half to stand for a code that was copied incompletely.
    juce::MemoryOutputStream cut;
    {
        juce::GZIPCompressorOutputStream z (cut, 9, 0);
        z.write (documentOfSize (3000).toRawUTF8(), 3000);
    }

    // The same fault gets a different message depending on where it sits: unfinished JSON inside a
    // code is "damaged", as bare text it is "not valid". A blank right after "MR2:" leaves an
    // empty body, and a body of one character can't be base64, as its length leaves remainder 1
    // when divided by 4. "Preset" with a capital is refused, so the marker is case-sensitive.
    const std::pair<juce::String, const char*> table[] = {
        { "", "Nothing to import: copy a preset code (MR2:...) first." },
        { " \n\t ", "Nothing to import: copy a preset code (MR2:...) first." },
        { juce::String::repeatedString ("x", 65537), tooLarge },
        { "MR2: " + good, damaged },
        { "MR2:" + good.substring (0, 1), damaged }, // remainder 1
        { codeOfBytes (doc.toRawUTF8(), doc.getNumBytesAsUTF8(), true), damaged }, // gzip wrapper
        { "MR2:" + juce::Base64::toBase64 (cut.getData(), cut.getDataSize() / 2).replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("="), damaged },
        { "MR2:" + juce::Base64::toBase64 ("plain text, not zlib").trimCharactersAtEnd ("="), damaged },
        { codeOfText (documentOfSize (65537)), tooLarge },
        { codeOfBytes (tenMb.data(), tenMb.size()), tooLarge },
        { codeOfText ("[1,2]"), "This is not a Mirel preset." },
        { codeOfText ("{\"mirel\":\"preset\",\"v\":3}"), "This preset was made by a newer Mirel Studio. Update the app to use it." },
        { codeOfText ("{\"mirel\":\"Preset\"}"), "This is not a Mirel preset." },
        { codeOfText ("{\"mirel\":\"preset\","), damaged },
        { "{\"mirel\": \"preset\"", "This preset JSON is not valid." },
        { "[1]", "No preset code found. A code starts with MR2:" },
        { "{\"name\": \"x\"}", "This is not a Mirel preset." },
        { "hello there", "No preset code found. A code starts with MR2:" },
        { "MR1:", "Invalid MR1 preset code format." },
        { legacy ("LU1:", "not json"), "Corrupted preset data inside code." },
    };
    for (const auto& [text, message] : table)
        EXPECT_EQ (importError (text), message) << text.substring (0, 60);
}

TEST_F (ShareCodes, LimitsAreInclusive)
{
    // 65,536 code points after trimming pass the length check; the name is of two-byte characters
    const juce::String head = "{\"mirel\":\"preset\",\"name\":\"", tail = "\",\"v\":2}";
    // Head and tail take 26 + 8 = 34 characters, so the name gets 65502 letters. Each is one code
    // point but several UTF-8 bytes, so a limit that counted bytes would refuse this text.
    const auto exact = head + juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xe1\xba\xaf")),
                                                             65536 - head.length() - tail.length()) + tail;
    ASSERT_EQ (exact.length(), 65536);
    // The blanks and line breaks around it bring the raw text to 65,540 characters; it is accepted
    // only because trimming comes before the length check. The long name is cut to 32 characters.
    EXPECT_EQ (imported ("  \n" + exact + "\n").name.length(), 32);
    EXPECT_EQ (importError (exact + "x"), tooLarge);

    // The second limit counts unpacked bytes. The code itself is short here, so the first limit
    // plays no part; the padding blanks are trimmed off the name.
    EXPECT_EQ (imported (codeOfText (documentOfSize (65536))).name, "Big");
    EXPECT_EQ (importError (codeOfText (documentOfSize (65537))), tooLarge);
}

TEST_F (ShareCodes, WhichReaderTakesTheText)
{
    // An older preset has no "mirel" marker and keeps its values at the top level. The current one
    // below leaves out "v", which must not stop the import.
    const auto community = juce::String ("{\"name\":\"Old one\",\"tuneAmount\":12}");
    const auto current = codeOfText ("{\"mirel\":\"preset\",\"name\":\"Current\"}");

    // Only the prefix is put in lower case. The body must stay as it is, since base64 gives upper
    // and lower case letters different values.
    EXPECT_EQ (imported (current.toLowerCase().substring (0, 4) + current.substring (4)).name, "Current");
    EXPECT_EQ (imported (current + "==").name, "Current") << "padding left on";
    EXPECT_EQ (imported (current + " " + legacy ("MR1:", community)).name, "Current");
    EXPECT_EQ (imported ("\n\n  {\"mirel\":\"preset\",\"name\":\"Json\"}").name, "Json");
    // a parsing JSON object that quotes a code reads as itself
    EXPECT_EQ (imported ("{\"mirel\":\"preset\",\"name\":\"Quote\",\"desc\":\"try " + current + "\"}").desc,
               "try " + current);
    // a broken JSON text that holds a code reads the code
    EXPECT_EQ (imported ("{ oops " + current).name, "Current");

    // An older preset isn't marked as complete, unlike one made by exportPresetCode.
    auto legacyPreset = imported ("see: " + legacy ("mr1:", community) + " ok");
    EXPECT_EQ (legacyPreset.name, "Old one");
    EXPECT_FALSE (legacyPreset.completeSound);
    // The kind of code decides, not its place in the text: the YR1 code comes first in both lines,
    // yet the MR1 or LU1 code after it is read.
    EXPECT_EQ (imported (legacy ("YR1:", "{\"name\":\"Y\",\"eqBands\":[]}") + " " + legacy ("MR1:", community)).name, "Old one");
    EXPECT_EQ (imported (legacy ("YR1:", "{\"name\":\"Y\",\"eqBands\":[]}") + " " + legacy ("LU1:", community)).name, "Old one");
    EXPECT_EQ (imported (community).name, "Old one");
}

TEST_F (ShareCodes, ValuesPassTheParameterCheck)
{
    // Three of the sound entries survive: REVERB_MIX is limited to 100, AUTOTUNE_MODE goes from
    // 2.6 to 3, and ECHO_ON turns from true into 1. Text, null and arrays are dropped, and so is a
    // parameter in the wrong group, such as MIC_VOLUME under "sound" or ECHO_MIX under "device".
    // The version given as the text "2" is accepted.
    const auto preset = imported (codeOfText (
        "{\"mirel\":\"preset\",\"v\":\"2\",\"sound\":{\"AUTOTUNE_AMOUNT\":\"40\",\"REVERB_MIX\":1e9,\"AUTOTUNE_MODE\":2.6,"
        "\"GAIN\":3,\"MIC_VOLUME\":1,\"ECHO_ON\":true,\"VIBRATO\":null,\"HUMANIZE\":[1]},"
        "\"device\":{\"MIC_VOLUME\":-1e9,\"ECHO_MIX\":5}}"));
    EXPECT_FALSE (preset.sound.contains (ParamIDs::AUTOTUNE_AMOUNT)) << "text";
    EXPECT_EQ ((double) preset.sound[ParamIDs::REVERB_MIX], 100.0);
    EXPECT_EQ ((double) preset.sound[ParamIDs::AUTOTUNE_MODE], 3.0);
    EXPECT_EQ ((double) preset.sound[ParamIDs::ECHO_ON], 1.0);
    for (auto* id : { ParamIDs::GAIN, ParamIDs::MIC_VOLUME, ParamIDs::VIBRATO, ParamIDs::HUMANIZE })
        EXPECT_FALSE (preset.sound.contains (id)) << id;
    EXPECT_EQ (preset.sound.size(), 3);
    // The expected value is read from the parameter's own range, so the test still holds when that
    // range changes.
    EXPECT_EQ ((double) preset.device[ParamIDs::MIC_VOLUME], host.tree.getParameter (ParamIDs::MIC_VOLUME)->getNormalisableRange().start);
    EXPECT_FALSE (preset.device.contains (ParamIDs::ECHO_MIX));

    // NaN cannot be written in JSON; the writer turns it into null, which is dropped
    auto* o = new juce::DynamicObject();
    // The var takes shared ownership of the object; the raw pointer o is valid only while doc
    // lives. The sound object is owned in the same way once it is set as a property.
    juce::var doc (o);
    o->setProperty ("mirel", "preset");
    auto* sound = new juce::DynamicObject();
    sound->setProperty (ParamIDs::ECHO_MIX, std::numeric_limits<double>::quiet_NaN());
    o->setProperty ("sound", sound);
    EXPECT_TRUE (imported (codeOfText (writeJson (doc, JsonLayout::compact))).sound.isEmpty());
}

TEST_F (ShareCodes, ExtractCodeBodyRuns)
{
    // The last argument picks the alphabet. With true the body is base64url and stops at '+'; with
    // false it is standard base64, takes '/' and the closing "==", and stops at '-'.
    EXPECT_EQ (extractCodeBody ("x mr2:Ab-_9+/= z", "MR2:", true), "Ab-_9");
    EXPECT_EQ (extractCodeBody ("x MR1:Ab+/9==-_", "MR1:", false), "Ab+/9==");
    // An empty prefix reads from the start of the text. A missing prefix and a prefix with nothing
    // behind it both give an empty string, so a caller can't tell them apart by the result.
    EXPECT_EQ (extractCodeBody ("Ab9 rest", "", true), "Ab9");
    EXPECT_EQ (extractCodeBody ("nothing", "MR2:", true), "");
    EXPECT_EQ (extractCodeBody ("MR2:", "MR2:", true), "");
}
