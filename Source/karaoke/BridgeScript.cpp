/*
 * Puts a line declaring the page-tap constant ahead of the embedded script, so the constant exists
 * before that script runs.
 */
#include "karaoke/BridgeScript.h"
#include "BinaryData.h"

namespace karaoke
{
juce::String buildBridgeScript (bool pageTap)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("bridge_js", size);
    return juce::String ("const MIREL_PAGE_TAP = ") + (pageTap ? "true" : "false") + ";\n" + juce::String::fromUTF8 (data, juce::jmax (0, size));
}
} // namespace karaoke
