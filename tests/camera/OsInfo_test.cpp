/*
 * Checks how OsInfo::query turns an os-release file and the uname strings into a description,
 * kernel version numbers and machine flags. The first two tests fill an OsInfo::Sources by hand,
 * so their results do not depend on the computer that runs them. The last test calls query without
 * sources and can therefore check only loose properties of the result.
 */
#include "camera/OsInfo.h"
#include "support/BuildPaths.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using mrcam::lx::OsInfo;

namespace
{
// The path is built from MIREL_SOURCE_DIR, so the working directory of the test run does not
// matter.
juce::File osReleaseFixture (const char* name)
{
    return juce::File (MIREL_SOURCE_DIR).getChildFile ("tests/camera/fixtures/os-release").getChildFile (name);
}
} // namespace

TEST (OsInfo, DescribesTheSystemFromOsReleaseAndUname)
{
    // Rows that use this path stand for an absent file, so no fixture may ever be added under this
    // name.
    const auto missing = juce::File (MIREL_SOURCE_DIR).getChildFile ("tests/camera/fixtures/os-release/none-here");
    struct Row
    {
        const char* why;
        juce::File etc, lib;
        const char* release;
        const char* machine;
        const char* described;
        std::uint32_t major, minor;
    };
    // Major and minor are the first two numbers of the release: "6.10.3" gives 6 and 10, and
    // "custom" gives 0 and 0 while still appearing in the kernel text.
    const Row rows[] = {
        { "Debian on x86-64", osReleaseFixture ("debian-12"), missing, "6.1.0-18-amd64", "x86_64",
          "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64, x64)", 6, 1 },
        { "ARM64, the file of /usr/lib alone, its name indented", missing, osReleaseFixture ("ubuntu-24.04"),
          "6.8.0-45-generic", "aarch64", "Ubuntu 24.04.1 LTS (kernel 6.8.0-45-generic, ARM64)", 6, 8 },
        { "another machine, escapes in the name", osReleaseFixture ("quoted"), osReleaseFixture ("debian-12"),
          "6.10.3", "riscv64", "Board \"Sixty-Four\" $ Linux \\ 1 (kernel 6.10.3)", 6, 10 },
        { "single quotes", osReleaseFixture ("single-quoted"), missing, "6.6.31-0-lts", "x86_64",
          "Alpine Linux v3.20 (kernel 6.6.31-0-lts, x64)", 6, 6 },
        { "no os-release", missing, missing, "6.1.0-18-amd64", "x86_64", "Linux (kernel 6.1.0-18-amd64, x64)", 6, 1 },
        { "/etc's file without a name: /usr/lib's is not read", osReleaseFixture ("no-pretty-name"),
          osReleaseFixture ("debian-12"), "5.15", "aarch64", "Linux (kernel 5.15, ARM64)", 5, 15 },
        { "a release without numbers", missing, missing, "custom", "x86_64", "Linux (kernel custom, x64)", 0, 0 },
    };
    for (const auto& row : rows)
    {
        OsInfo::Sources sources;
        sources.osRelease = row.etc;
        sources.fallbackOsRelease = row.lib;
        sources.release = row.release;
        sources.machine = row.machine;
        const auto info = OsInfo::query (sources);
        EXPECT_EQ (info.describe(), juce::String::fromUTF8 (row.described)) << row.why;
        EXPECT_EQ (info.major, row.major) << row.why;
        EXPECT_EQ (info.minor, row.minor) << row.why;
        EXPECT_EQ (info.build, 0) << row.why;
        // For "riscv64" both flags must be false, and the description then ends after the release
        // with no machine part.
        EXPECT_EQ (info.isX64, juce::String (row.machine) == "x86_64") << row.why;
        EXPECT_EQ (info.isArm64, juce::String (row.machine) == "aarch64") << row.why;
    }
}

TEST (OsInfo, AnOsReleaseThatIsNoneIsNotRead)
{
    mireltest::ScopedTempFolder root ("os-release");
    OsInfo::Sources sources;
    sources.release = "6.1.0";
    sources.machine = "x86_64";

    // A folder in the file's place, and a file far larger than any os-release.
    sources.osRelease = root.folder.getChildFile ("folder");
    ASSERT_TRUE (sources.osRelease.createDirectory());
    sources.fallbackOsRelease = root.folder.getChildFile ("large");
    // The name line is valid and comes first, so reading even just the start of this file would
    // give "Large (kernel ..." instead of the plain "Linux".
    juce::String large = "PRETTY_NAME=\"Large\"\n";
    while (large.length() < 100 * 1024)
        large << "# padding padding padding padding padding padding\n";
    ASSERT_TRUE (sources.fallbackOsRelease.replaceWithText (large));
    EXPECT_EQ (OsInfo::query (sources).describe(), "Linux (kernel 6.1.0, x64)");
}

TEST (OsInfo, ThisComputer)
{
    const auto info = OsInfo::query();
    EXPECT_TRUE (info.displayVersion.isNotEmpty());
    EXPECT_TRUE (info.kernelRelease.isNotEmpty());
    EXPECT_GE (info.major, 3u);
    // The text is compared only up to the release, because what follows depends on the machine: ",
    // x64)", ", ARM64)" or just ")".
    EXPECT_TRUE (info.describe().startsWith (info.displayVersion + " (kernel " + info.kernelRelease)) << info.describe();
}
