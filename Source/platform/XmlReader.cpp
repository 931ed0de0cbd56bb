/*
 * Turns XML bytes into a juce::XmlElement tree with Expat. The byte overload of readXml does the
 * work: it checks the size, registers the Builder callbacks and runs one parse, during which the
 * callbacks grow the tree and may stop it with a reason. The result carries either the finished
 * tree or an error text, never a partial tree. The other entry points fetch or unwrap bytes for
 * it, and the parseXml functions drop the error and return null on failure.
 */
#include "platform/XmlReader.h"
#include <expat.h>
#include <vector>

namespace mirel::platform
{
namespace
{
// Deeper documents are refused: the tree is freed recursively.
constexpr int maxDepth = 256;
// Larger texts are not settings, states or stores.
constexpr size_t maxBytes = (size_t) 256 * 1024 * 1024;

struct Builder
{
    XML_Parser parser = nullptr;
    std::unique_ptr<juce::XmlElement> root;
    // Path from the root to the innermost open element; the pointers are borrowed, since the tree
    // under root owns the elements.
    std::vector<juce::XmlElement*> open;
    std::string text;
    juce::String error;
    bool unsafe = false;
    bool rootClosed = false;

    void stop (const juce::String& why)
    {
        // The first reason wins, as callbacks may still arrive after the stop.
        if (error.isEmpty())
            error = why;
        XML_StopParser (parser, XML_FALSE);
    }

    // Expat may deliver one run of text in several pieces, so it is collected and added only at
    // the next tag. In a<b/>c inside an element this keeps the order text, element, text. Runs of
    // pure whitespace are dropped, while " x " keeps its spaces.
    void flushText()
    {
        if (text.empty() || open.empty())
        {
            text.clear();
            return;
        }
        const bool onlyWhitespace = text.find_first_not_of (" \t\r\n") == std::string::npos;
        if (! onlyWhitespace)
            open.back()->addChildElement (juce::XmlElement::createTextElement (juce::String::fromUTF8 (text.data(), (int) text.size())));
        text.clear();
    }

    static void XMLCALL onStart (void* user, const XML_Char* name, const XML_Char** atts)
    {
        auto& b = *static_cast<Builder*> (user);
        b.flushText();
        // The size counts open ancestors: with 256 open, the next start tag is refused.
        if ((int) b.open.size() >= maxDepth)
            return b.stop ("elements nested too deeply");
        if (b.open.empty() && b.root != nullptr)
            return b.stop ("more than one document element");

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
        for (int i = 0; atts[i] != nullptr && atts[i + 1] != nullptr; i += 2)
            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (atts[i])), juce::String::fromUTF8 (atts[i + 1]));

        // Taken before ownership moves into the tree, so the element can still be put on the open
        // path.
        auto* raw = element.get();
        if (b.open.empty())
            b.root = std::move (element);
        else
            b.open.back()->addChildElement (element.release());
        b.open.push_back (raw);
    }

    static void XMLCALL onEnd (void* user, const XML_Char*)
    {
        auto& b = *static_cast<Builder*> (user);
        b.flushText();
        if (! b.open.empty())
            b.open.pop_back();
        if (b.open.empty())
            b.rootClosed = true;
    }

    static void XMLCALL onText (void* user, const XML_Char* s, int len)
    {
        auto& b = *static_cast<Builder*> (user);
        if (! b.open.empty() && len > 0)
            b.text.append (s, (size_t) len);
    }

    static void XMLCALL onInstruction (void* user, const XML_Char*, const XML_Char*)
    {
        // Only noted: parsing goes on, and the flag reaches the caller next to the result.
        static_cast<Builder*> (user)->unsafe = true;
    }

    static void XMLCALL onDoctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Builder*> (user)->unsafe = true;
    }

    // Entities declared in a document type are refused: no expansion, nothing fetched.
    static void XMLCALL onEntity (void* user, const XML_Char*, int, const XML_Char*, int,
                                  const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<Builder*> (user)->stop ("entity declarations are not read");
    }
};
} // namespace

XmlReadResult readXml (const void* data, size_t size)
{
    XmlReadResult result;

    if (data == nullptr || size == 0)
    {
        result.error = "empty text";
        return result;
    }
    if (size > maxBytes)
    {
        result.error = "text too large";
        return result;
    }

    // The encoding is fixed: a declaration naming another one does not change how the bytes are read.
    auto* parser = XML_ParserCreate ("UTF-8");
    if (parser == nullptr)
    {
        result.error = "out of memory";
        return result;
    }

    Builder b;
    b.parser = parser;
    XML_SetUserData (parser, &b);
    XML_SetElementHandler (parser, Builder::onStart, Builder::onEnd);
    XML_SetCharacterDataHandler (parser, Builder::onText);
    XML_SetProcessingInstructionHandler (parser, Builder::onInstruction);
    XML_SetStartDoctypeDeclHandler (parser, Builder::onDoctype);
    XML_SetEntityDeclHandler (parser, Builder::onEntity);
    XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);

    bool ok = false;
    try
    {
        // maxBytes is 2^28, so the size fits an int. XML_TRUE marks the only and last chunk, so an
        // element left open is an error.
        ok = XML_Parse (parser, static_cast<const char*> (data), (int) size, XML_TRUE) == XML_STATUS_OK;
    }
    catch (const std::bad_alloc&)
    {
        b.error = "out of memory";
    }

    // A reason given by a callback goes before Expat's own message, which would only say that
    // parsing was aborted. Message and line number come from the parser, so this has to precede
    // freeing it.
    if (! ok && b.error.isEmpty())
        b.error = juce::String (XML_ErrorString (XML_GetErrorCode (parser)))
                  + " at line " + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser));
    XML_ParserFree (parser);

    result.unsafeForJuceParser = b.unsafe;
    if (ok && b.error.isEmpty() && b.root != nullptr && b.rootClosed)
        result.element = std::move (b.root);
    else
        result.error = b.error.isNotEmpty() ? b.error : juce::String ("no document element");
    return result;
}

XmlReadResult readXml (const juce::String& text)
{
    return readXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

XmlReadResult readXml (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
    {
        XmlReadResult result;
        result.error = "cannot read " + file.getFullPathName();
        return result;
    }
    return readXml (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t size)
{
    return readXml (data, size).element;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text)
{
    return readXml (text).element;
}

std::unique_ptr<juce::XmlElement> parseXmlStateBlob (const void* data, size_t size)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};
    // Layout: four bytes of magic, four bytes of little-endian length, then the text. For a
    // 20-byte blob the length may be 1 to 12; 13 is refused.
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    // A count larger than the bytes present is a cut blob, refused whole.
    if (length == 0 || length > size - 8)
        return {};
    auto textLength = length;
    const auto* text = static_cast<const char*> (data) + 8;
    // The writer ends the text with a zero byte.
    while (textLength > 0 && text[textLength - 1] == 0)
        --textLength;
    // Text made of zero bytes alone has length 0 here and comes back as null.
    return parseXmlSafely (text, textLength);
}
} // namespace mirel::platform
