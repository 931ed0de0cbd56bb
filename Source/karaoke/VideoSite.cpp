/*
 * Keeps the site's addresses in one process-wide record that the getters, the address check and
 * the test override share, each holding the record's lock for its work. The getters return copies,
 * so a caller keeps its text when the addresses are replaced later.
 */
#include "karaoke/VideoSite.h"

#include <mutex>

namespace karaoke
{
namespace
{
const juce::StringArray realSignInRoots { "https://consent.youtube.com/", "https://accounts.google.com/",
                                          "https://accounts.youtube.com/" };

struct Site
{
    std::mutex lock;
    juce::String root { "https://www.youtube.com/" }, thumbnails { "https://i.ytimg.com" };
    juce::StringArray signIn = realSignInRoots;
    bool forTests = false;
};

Site& site()
{
    // Built on the first call; C++ lets one thread build it while others wait, and the lock inside
    // covers later access.
    static Site s;
    return s;
}
} // namespace

juce::String videoSiteRoot()
{
    auto& s = site();
    const std::lock_guard<std::mutex> hold (s.lock);
    return s.root;
}

juce::String videoThumbnailBase()
{
    auto& s = site();
    const std::lock_guard<std::mutex> hold (s.lock);
    return s.thumbnails;
}

bool opensInVideoSiteView (const juce::String& url)
{
    auto& s = site();
    const std::lock_guard<std::mutex> hold (s.lock);
    if (url == "about:blank" || url.startsWith (s.root))
        return true;
    for (const auto& r : s.signIn)
        if (url.startsWith (r))
            return true;
    return false;
}

void setVideoSiteForTests (const juce::String& root, const juce::String& thumbnailBase, const juce::StringArray& signInRoots)
{
    auto& s = site();
    const std::lock_guard<std::mutex> hold (s.lock);
    s.forTests = root.isNotEmpty() || thumbnailBase.isNotEmpty();
    // The sign-in list follows the root alone: with an empty root the real list comes back,
    // whatever signInRoots holds.
    s.signIn = root.isEmpty() ? realSignInRoots : signInRoots;
    s.root = root.isEmpty() ? juce::String ("https://www.youtube.com/") : (root.endsWithChar ('/') ? root : root + "/");
    s.thumbnails = thumbnailBase.isEmpty() ? juce::String ("https://i.ytimg.com") : thumbnailBase.trimCharactersAtEnd ("/");
}

bool videoSiteSetForTests()
{
    auto& s = site();
    const std::lock_guard<std::mutex> hold (s.lock);
    return s.forTests;
}
} // namespace karaoke
