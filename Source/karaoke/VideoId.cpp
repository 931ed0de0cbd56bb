/*
 * Accepts an id by its length first and then character by character, so one foreign character
 * refuses it whole.
 */
#include "karaoke/VideoId.h"

namespace karaoke
{
bool isValidVideoId (const juce::String& id)
{
    const int length = id.length();
    if (length < 1 || length > 32)
        return false;
    for (auto c : id)
        if (! ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}
} // namespace karaoke
