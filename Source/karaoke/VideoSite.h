#pragma once

#include <juce_core/juce_core.h>

namespace karaoke
{
// The video site's root address, always ending in "/" ("https://www.youtube.com/"), so that a
// longer host never passes a byte-for-byte prefix test.
juce::String videoSiteRoot();
// The host of the site's thumbnails, without a trailing "/" ("https://i.ytimg.com").
juce::String videoThumbnailBase();

// Whether an address belongs in the karaoke view: under the root, or under one of the site's
// consent and sign-in addresses (so signing in works there). Others open in the desktop's browser.
bool opensInVideoSiteView (const juce::String& url);

// Tests only: points the root and the thumbnails at a local fixture (a root without a trailing "/"
// gets one) and the sign-in addresses at signInRoots. Empty texts bring back the real site.
void setVideoSiteForTests (const juce::String& root, const juce::String& thumbnailBase,
                           const juce::StringArray& signInRoots = {});
// Whether the addresses point at a local fixture (plain http is then allowed for pictures).
bool videoSiteSetForTests();
} // namespace karaoke
