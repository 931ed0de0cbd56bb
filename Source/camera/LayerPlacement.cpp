/*
 * Turns a placement word into its number, with case and spaces counting in the comparison.
 */
#include "camera/LayerPlacement.h"

namespace mrcam
{
int parseLayerPlacement (const juce::String& word, int defaultValue)
{
    if (word == "over")
        return 1;
    if (word == "background")
        return 2;
    if (word == "depth3d")
        return 0;
    return defaultValue;
}
} // namespace mrcam
