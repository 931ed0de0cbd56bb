#include "karaoke/PcmPacket.h"
#include "services/Base64Text.h"

#include <cstring>

namespace karaoke
{
int decodePcmPacket (const juce::String& text, std::vector<float>& left, std::vector<float>& right)
{
    // A scratch block reused from packet to packet (a page sends about 47 a second of one size):
    // samples are taken from it only when the whole text decoded.
    thread_local juce::MemoryBlock bytes;
    const auto* utf8 = text.toRawUTF8();
    if (! decodeStandardBase64 (utf8, std::strlen (utf8), bytes))
    {
        left.clear();
        right.clear();
        return 0;
    }
    const int frames = (int) (bytes.getSize() / 4);
    left.resize ((size_t) frames);
    right.resize ((size_t) frames);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    constexpr float scale = 1.0f / 32768.0f;
    for (int i = 0; i < frames; ++i, b += 4)
    {
        left[(size_t) i] = (float) (juce::int16) (b[0] | (b[1] << 8)) * scale;
        right[(size_t) i] = (float) (juce::int16) (b[2] | (b[3] << 8)) * scale;
    }
    return frames;
}
} // namespace karaoke
