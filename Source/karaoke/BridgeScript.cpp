#include "karaoke/BridgeScript.h"
#include "BinaryData.h"

namespace karaoke
{
juce::String buildBridgeScript()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("bridge_js", size);
    return "const MIREL_PAGE_TAP = true;\n" + juce::String::fromUTF8 (data, juce::jmax (0, size));
}
} // namespace karaoke
