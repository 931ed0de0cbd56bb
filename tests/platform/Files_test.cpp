// Reading small files from shared folders: regular files only, never waiting on a FIFO or device.
#include "TempFolder.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace mirel::platform;

TEST (Files, SmallRegularFilesAreReadWholeAndNothingElse)
{
    mireltest::ScopedTempFolder temp ("files-small");
    const auto file = temp.folder.getChildFile ("render.json");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    const auto exact = readSmallRegularFile (file, 10);
    ASSERT_TRUE (exact.has_value());
    EXPECT_EQ (exact->toString(), "0123456789");
    EXPECT_FALSE (readSmallRegularFile (file, 9).has_value()) << "one byte too many";
    EXPECT_FALSE (readSmallRegularFile (file, -1).has_value());

    const auto empty = temp.folder.getChildFile ("empty");
    ASSERT_TRUE (empty.create());
    ASSERT_TRUE (readSmallRegularFile (empty, 0).has_value());
    EXPECT_EQ (readSmallRegularFile (empty, 0)->getSize(), 0u);

    const auto link = temp.folder.getChildFile ("link");
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (readSmallRegularFile (link, 100).has_value()) << "a link to a regular file is followed";

    const auto fifo = temp.folder.getChildFile ("fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (readSmallRegularFile (fifo, 100).has_value());
    EXPECT_FALSE (isRegularFile (fifo));
    EXPECT_FALSE (readSmallRegularFile (juce::File ("/dev/zero"), 100).has_value());
    EXPECT_FALSE (readSmallRegularFile (temp.folder, 100).has_value());
    EXPECT_FALSE (readSmallRegularFile (temp.folder.getChildFile ("missing"), 100).has_value());
    EXPECT_FALSE (readSmallRegularFile (juce::File(), 100).has_value());
    EXPECT_TRUE (isRegularFile (file));
    EXPECT_TRUE (isRegularFile (link));
    EXPECT_FALSE (isRegularFile (temp.folder));
}
