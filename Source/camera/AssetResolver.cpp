/*
 * Strips the "file:" prefix and gives an empty File for relative paths or other ids.
 */
#include "camera/AssetResolver.h"

namespace mrcam
{
juce::File fileFromAssetId (const juce::String& assetId)
{
    if (! assetId.startsWith ("file:"))
        return {};
    const auto path = assetId.substring (5);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace mrcam
