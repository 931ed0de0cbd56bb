/*
 * Packs known 16-bit samples into base64 text and checks what karaoke::decodePcmPacket leaves in
 * its left and right vectors. One helper makes the valid text, and the tests vary the samples or
 * damage the result. They pin frame counts, exact scaling, channel order, and that refused text
 * leaves both vectors empty.
 */
#include "karaoke/PcmPacket.h"

#include <gtest/gtest.h>

namespace
{
// Base64 of the given 16-bit samples, interleaved as the page packs them, plus extra bytes.
juce::String pcmPacketText (const std::vector<juce::int16>& samples, int extraBytes = 0)
{
    juce::MemoryBlock bytes;
    for (auto s : samples)
    {
        // The cast keeps the bit pattern, so -1 is stored as FF FF.
        const auto u = (juce::uint16) s;
        bytes.append (&u, 2); // the test machines are little-endian, as the page's packing is
    }
    for (int i = 0; i < extraBytes; ++i)
        bytes.append ("\x7f", 1);
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}
} // namespace

TEST (PcmPacket, FrameCountsFromWholeFramesOnly)
{
    struct Case
    {
        int samples, extraBytes, frames;
    };
    // A frame is two samples, or 4 bytes: 2048 samples plus 3 bytes make 4099 bytes, so 1024
    // frames with the rest dropped.
    for (const auto& c : { Case { 2048, 0, 1024 }, Case { 2048, 2, 1024 }, Case { 2048, 3, 1024 }, Case { 2, 0, 1 },
                           Case { 0, 3, 0 }, Case { 0, 0, 0 } })
    {
        std::vector<float> left, right;
        const int frames = karaoke::decodePcmPacket (pcmPacketText (std::vector<juce::int16> ((size_t) c.samples, 5),
                                                                 c.extraBytes),
                                                     left, right);
        EXPECT_EQ (frames, c.frames) << c.samples << " samples + " << c.extraBytes;
        EXPECT_EQ (left.size(), (size_t) c.frames);
        EXPECT_EQ (right.size(), (size_t) c.frames);
    }
}

TEST (PcmPacket, SamplesAreTheValueOver32768LeftThenRight)
{
    struct Case
    {
        juce::int16 value;
        float expected;
    };
    // Exact comparison works because a 16-bit value divided by a power of two fits a float without
    // rounding.
    for (const auto& c : { Case { 32767, 0.999969482421875f }, Case { -32768, -1.0f }, Case { 16383, 0.499969482421875f },
                           Case { 0, 0.0f }, Case { -1, -1.0f / 32768.0f }, Case { 256, 0.0078125f } })
    {
        std::vector<float> left, right;
        // The value sits left in frame 0 and right in frame 1, so swapped channels would fail.
        ASSERT_EQ (karaoke::decodePcmPacket (pcmPacketText ({ c.value, 0, 0, c.value }), left, right), 2);
        EXPECT_EQ (left[0], c.expected) << c.value;
        EXPECT_EQ (right[0], 0.0f);
        EXPECT_EQ (left[1], 0.0f);
        EXPECT_EQ (right[1], c.expected);
    }
}

TEST (PcmPacket, TextThatIsNotBase64GivesNoFramesAndNoPartOfIt)
{
    const auto good = pcmPacketText (std::vector<juce::int16> (2048, 1000));
    // The good text has 5464 characters; cutting at 5460 keeps whole groups of four, so only the
    // "!!!!" group is bad.
    for (const juce::String& bad : std::initializer_list<juce::String> { good.substring (0, 5460) + "!!!!", good.replaceSection (100, 1, "*"),
                             good.substring (0, 5461), juce::String ("QUJD=RA=="), juce::String ("===="), good + "=" })
    {
        // Filled beforehand, so the checks below show that a refusal clears old content.
        std::vector<float> left (1024, 0.25f), right (1024, 0.25f);
        EXPECT_EQ (karaoke::decodePcmPacket (bad, left, right), 0) << bad.substring (0, 12);
        EXPECT_TRUE (left.empty());
        EXPECT_TRUE (right.empty());
    }
    // The vectors of a good packet after a bad one hold the new packet only.
    std::vector<float> left, right;
    EXPECT_EQ (karaoke::decodePcmPacket (good, left, right), 1024);
    EXPECT_EQ (left[1023], 1000.0f / 32768.0f);
}
