// The karaoke content's library saving by the wall clock: its own 33 ms timer runs with the
// message loop, and the library file's writes are read from the folder's change notices.
#include "karaoke/ui/KaraokeContent.h"
#include "PluginProcessor.h"

#include "support/KaraokeContentTestBase.h"
#include "support/MessagePump.h"
#include "support/XServerWithoutWindowManager.h"
#include "I18n.h"
#include "ui/StudioToast.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <vector>

namespace
{
// When a file of a folder was put in place (renamed there) or closed after writing, by the
// millisecond counter at the moment it was read.
class FileWrites
{
public:
    FileWrites (const juce::File& folder, const juce::String& fileName) : name (fileName)
    {
        fd = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0)
            ::inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }

    ~FileWrites()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isWatching() const { return fd >= 0; }

    const std::vector<double>& read()
    {
        alignas (inotify_event) char buffer[4096];
        for (;;)
        {
            const auto n = ::read (fd, buffer, sizeof (buffer));
            if (n <= 0)
                break;
            for (char* p = buffer; p < buffer + n;)
            {
                const auto* e = reinterpret_cast<const inotify_event*> (p);
                if (e->len > 0 && name == juce::String::fromUTF8 (e->name))
                    times.push_back (juce::Time::getMillisecondCounterHiRes());
                p += sizeof (inotify_event) + e->len;
            }
        }
        return times;
    }

private:
    const juce::String name;
    int fd = -1;
    std::vector<double> times;
};

struct KaraokeContentSaving : mireltest::KaraokeContentTestBase
{
    KaraokeContentSaving() : KaraokeContentTestBase (xserver, "karaoke-content-saving") {}
};
} // namespace

TEST_F (KaraokeContentSaving, TwentyChangesInASecondAreSavedOnceAboutASecondAfterTheLast)
{
    const auto file = folder.folder.getChildFile ("KaraokeLibrary.json");
    FileWrites writes (folder.folder, file.getFileName());
    ASSERT_TRUE (writes.isWatching());
    auto& song = content->library.songFor ({ "songA1", "Title", "Channel", 200.0 });
    song.saved = true;
    content->currentSongId = "songA1";

    // Twenty key changes 50 ms apart, the content's timer ticking in between.
    double lastChange = 0.0;
    for (int i = 0; i < 20; ++i)
    {
        content->setSongKey (song, i - 10);
        lastChange = juce::Time::getMillisecondCounterHiRes();
        mireltest::pumpUntil ([&] { return ! writes.read().empty(); }, 50);
        ASSERT_TRUE (writes.read().empty()) << "saved during the burst, after change " << i;
    }
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! writes.read().empty(); }, 10000));
    const double after = writes.read().front() - lastChange;
    RecordProperty ("msFromTheLastChangeToTheSave", juce::roundToInt (after));
    // 30 ticks of 33 ms; a loaded machine only makes them later.
    EXPECT_GE (after, 850.0);
    EXPECT_LE (after, 5000.0);
    mireltest::pumpUntil ([&] { return writes.read().size() > 1; }, 2000);
    EXPECT_EQ (writes.read().size(), 1u) << "one save";
    EXPECT_FALSE (content->libraryDirty);

    // The save holds the last change.
    KaraokeLibrary saved (file);
    saved.load();
    const auto* reread = saved.findSong ("songA1");
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (reread->transpose, 9);
    EXPECT_TRUE (reread->saved);
}

TEST_F (KaraokeContentSaving, ALibraryThatCouldNotBeReadIsKeptAsideAndSaidSo)
{
    const auto file = folder.folder.getChildFile ("KaraokeLibrary.json");
    releaseContent();
    ASSERT_TRUE (file.replaceWithText ("{\"songs\": [ broken"));
    makeContent (lf, folder.folder);
    {
        const juce::ScopedLock held (StudioToast::state().lock);
        StudioToast::state().showing = false;
    }
    content->library.songFor ({ "songA1", "Title", "Channel", 200.0 }).saved = true;
    content->markLibraryChanged();
    for (int i = 0; i < 31; ++i)
        content->timerCallback();
    const auto aside = folder.folder.findChildFiles (juce::File::findFiles, false, "KaraokeLibrary.json.broken-*");
    ASSERT_EQ (aside.size(), 1);
    const juce::ScopedLock held (StudioToast::state().lock);
    EXPECT_TRUE (StudioToast::state().showing);
    EXPECT_EQ (StudioToast::state().current.title, TRANS ("The karaoke library could not be read"));
    EXPECT_TRUE (StudioToast::state().current.message.contains (aside[0].getFileName())) << StudioToast::state().current.message;
}
