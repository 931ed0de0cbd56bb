#pragma once

#include <juce_core/juce_core.h>

namespace mrcam
{
// The default asset resolver: "file:" followed by an absolute path names that file; any other id
// names no file.
juce::File fileFromAssetId (const juce::String& assetId);
} // namespace mrcam
