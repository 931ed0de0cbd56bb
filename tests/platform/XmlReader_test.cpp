/*
 * Holds the XML reader to two promises: text that JUCE writes gives the same tree as JUCE's own
 * parser, and damaged text gives no element but an error message. A separate flag in the result
 * marks well-formed text that must not be handed to JUCE's parser. The seed files go through both
 * readXml and parseXmlStateBlob, and the last test covers the binary blob that JUCE wraps around
 * plugin state.
 */
#include "platform/XmlReader.h"
#include "TestEnv.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

using mirel::platform::readXml;

namespace
{
juce::File seeds (const char* folder) { return mireltest::sourceDir().getChildFile ("tests/fuzz/seeds").getChildFile (folder); }

// Produces its sample by saving a real PropertiesFile and reading the text back, so the comparison
// uses JUCE's own escaping and layout.
juce::String propertiesText()
{
    const auto file = mireltest::testHome().getChildFile ("xml-reader/written.settings");
    file.getParentDirectory().createDirectory();
    // A file left by an earlier run would be loaded by PropertiesFile and its values mixed into
    // the new ones.
    file.deleteFile();
    juce::PropertiesFile::Options o;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    {
        juce::PropertiesFile p (file, o);
        p.setValue ("textSize", 2);
        // Quotes, markup characters, a tab, a newline and non-ASCII letters in one value, which
        // the writer has to escape inside an attribute.
        p.setValue ("name", "Thu \"Hà\" <&> '\t'\nline");
        p.setValue ("filterState", "28.VMjLgLA....OPElbg0VYzUlby4Cd77Cd+3Sd..");
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "Loa ngoài");
        // An XML value is saved as a nested element, not as attribute text, so the sample also has
        // elements below VALUE.
        p.setValue ("audioSetup", &setup);
        EXPECT_TRUE (p.save());
    }
    return file.loadFileAsString();
}
} // namespace

TEST (XmlReader, ReadsWhatJuceWritesAsJuceDoes)
{
    const auto written = propertiesText();
    struct Case { const char* name; juce::String text; };
    const std::vector<Case> cases {
        { "properties file", written },
        { "with comments inside and after", written.replace ("<PROPERTIES>", "<!-- kept by hand -->\n<PROPERTIES><!-- a note -->")
                                             + "<!-- trailing comment -->\n" },
        { "byte order mark", juce::String::fromUTF8 ("\xef\xbb\xbf") + written },
        { "mixed text", "<a x=\"1\">one <b/> two &amp; three<c>four</c></a>" },
        { "cdata", "<a><![CDATA[<not markup>]]></a>" },
        { "character references", "<a v=\"&#x1EA0;&#65;\">&#8364;</a>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto read = readXml (c.text);
        ASSERT_NE (read.element, nullptr) << read.error;
        EXPECT_FALSE (read.unsafeForJuceParser);
        // JUCE skips a byte order mark only when it reads a file.
        auto juceParsed = juce::parseXML (c.text.trimCharactersAtStart (juce::String::charToString (0xfeff)));
        ASSERT_NE (juceParsed, nullptr);
        // The false means that attribute order counts too: the same attributes in another order
        // would not be equivalent.
        EXPECT_TRUE (read.element->isEquivalentTo (juceParsed.get(), false))
            << read.element->toString() << "\n" << juceParsed->toString();
    }
}

TEST (XmlReader, RefusesDamagedText)
{
    // strlen stops at the first zero byte, so the case with a zero inside gives its size itself: 3
    // bytes for the opening tag, 1 zero and 4 for the closing tag make 8.
    const auto bytes = [] (const char* s) { return juce::MemoryBlock (s, strlen (s)); };
    juce::String deep;
    for (int i = 0; i < 300; ++i)
        deep << "<a>";
    struct Case { const char* name; juce::MemoryBlock data; };
    // The entity case would expand to just 4 x 8 = 32 characters, so its refusal cannot rest on
    // the size of the result.
    const std::vector<Case> cases {
        { "empty", {} },
        { "unclosed", bytes ("<PROPERTIES>x<?x?>y") },
        { "cut off", bytes ("<a><b/>") },
        { "two roots", bytes ("<a/><b/>") },
        { "invalid utf-8 at the end", bytes ("<a>x</a>\xfc") },
        { "invalid utf-8 in a value", bytes ("<a v=\"\xc3\"/>") },
        { "zero byte", juce::MemoryBlock ("<a>\0</a>", 8) },
        { "not xml", bytes ("just text") },
        { "nested too deeply", juce::MemoryBlock (deep.toRawUTF8(), deep.getNumBytesAsUTF8()) },
        { "entity declarations", bytes ("<!DOCTYPE a [<!ENTITY e \"xxxxxxxx\"><!ENTITY f \"&e;&e;&e;&e;\">]><a>&f;</a>") },
        { "unknown entity", bytes ("<a>&nbsp;</a>") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto read = readXml (c.data.getData(), c.data.getSize());
        // Both halves are required: a null element without a message would leave a caller nothing
        // to report.
        EXPECT_EQ (read.element, nullptr);
        EXPECT_TRUE (read.error.isNotEmpty());
    }

    // Well formed, but JUCE's own parser must not see it again.
    for (const char* text : { "<a>x<?x?>y</a>", "<!DOCTYPE a><a/>" })
    {
        SCOPED_TRACE (text);
        const auto read = readXml (juce::String (text));
        EXPECT_NE (read.element, nullptr);
        EXPECT_TRUE (read.unsafeForJuceParser);
    }
}

TEST (XmlReader, EverySeedEndsWithAnAnswer)
{
    int count = 0;
    for (const char* folder : { "settings", "state" })
        for (const auto& f : seeds (folder).findChildFiles (juce::File::findFiles, false))
        {
            SCOPED_TRACE (f.getFileName());
            juce::MemoryBlock data;
            ASSERT_TRUE (f.loadFileAsData (data));
            const auto read = readXml (data.getData(), data.getSize());
            // Seeds may be good or damaged, so either outcome will do, but not a result with
            // neither element nor error. The blob parser's result is ignored; it just has to
            // return.
            EXPECT_TRUE (read.element != nullptr || read.error.isNotEmpty());
            mirel::platform::parseXmlStateBlob (data.getData(), data.getSize());
            ++count;
        }
    // A missing or emptied seed folder yields no files, and the loop would then pass without
    // having tested anything.
    EXPECT_GT (count, 40);
}

TEST (XmlReader, StateBlobsAsThePluginWritesThem)
{
    juce::XmlElement state ("Parameters");
    state.setAttribute ("recordStemsDryV1", 1);
    state.createNewChildElement ("PARAM")->setAttribute ("value", 0.25);
    juce::MemoryBlock blob;
    // Writes a magic number and the text length, 4 bytes each, then the text and a closing zero.
    // The loop over cuts ends at size - 2 because dropping the zero alone would leave the text
    // complete.
    juce::AudioProcessor::copyXmlToBinary (state, blob);

    auto read = mirel::platform::parseXmlStateBlob (blob.getData(), blob.getSize());
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->isEquivalentTo (&state, false));

    // Cut anywhere, the blob is refused (never read past its end).
    for (size_t n = 0; n + 1 < blob.getSize(); ++n)
        EXPECT_EQ (mirel::platform::parseXmlStateBlob (blob.getData(), n), nullptr) << n;
    const char notABlob[] = "<Parameters/>";
    // With its closing zero this is 14 bytes, longer than the 8-byte header, so it is not refused
    // merely for being too short to hold one.
    EXPECT_EQ (mirel::platform::parseXmlStateBlob (notABlob, sizeof (notABlob)), nullptr);
}
