#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace mirel::platform
{
// Outside XML (the settings file, state blobs, stores) is parsed here with expat into a
// juce::XmlElement tree, never by juce::XmlDocument, which loops for ever or reads past the
// end on some damaged text. The text must be UTF-8; comments, processing instructions and the
// declaration are dropped, character data becomes text elements as JUCE's parser makes them
// (whitespace-only runs between elements left out).
struct XmlReadResult
{
    std::unique_ptr<juce::XmlElement> element; // null when the text was refused
    juce::String error;                         // why, when it was refused
    // The text also holds something juce::XmlDocument mishandles (a processing instruction
    // after the declaration, a document type), so a JUCE class must not parse it itself.
    bool unsafeForJuceParser = false;
};

XmlReadResult readXml (const void* data, size_t size);
XmlReadResult readXml (const juce::String& text);
XmlReadResult readXml (const juce::File& file);

// Convenience: the element, or null when the text was refused.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* data, size_t size);
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text);

// The XML of a plug-in state blob as written by juce::AudioProcessor::copyXmlToBinary
// ("VC2!", a 32-bit length, the text); null for anything else, also when the length is 0 or
// larger than the bytes present.
std::unique_ptr<juce::XmlElement> parseXmlStateBlob (const void* data, size_t size);
} // namespace mirel::platform
