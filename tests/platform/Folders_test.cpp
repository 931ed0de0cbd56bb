/*
 * Checks where the platform layer puts its folders, how it writes files atomically and how it
 * starts other programs. The tests share one home folder, so what one leaves there is visible to
 * the next; the folder test therefore deletes the user-dirs.dirs it wrote. Environment variables
 * and the umask belong to the whole process, so a test that changes them puts them back at its
 * end.
 */
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "TestEnv.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/stat.h>

using namespace mirel::platform;

namespace
{
// Remembers one environment variable and restores it when the scope ends, which also covers an
// early return from a failed ASSERT.
struct EnvGuard
{
    explicit EnvGuard (const char* n) : name (n)
    {
        // The text is copied because a later setenv may invalidate the pointer that getenv
        // returned. The flag keeps a variable that was set but empty apart from one that was not
        // set.
        if (const char* v = std::getenv (n))
            saved = v, had = true;
    }
    ~EnvGuard()
    {
        if (had)
            ::setenv (name, saved.c_str(), 1);
        else
            ::unsetenv (name);
    }
    // Holds the pointer without a copy, so the name must outlive the guard; the string literals
    // used here do.
    const char* name;
    std::string saved;
    bool had = false;
};
} // namespace

TEST (Folders, XdgVariablesUserDirsAndFallbacks)
{
    EnvGuard a ("XDG_CONFIG_HOME"), b ("XDG_DATA_HOME"), c ("XDG_DOCUMENTS_DIR"), d ("XDG_PICTURES_DIR"), e ("XDG_DOWNLOAD_DIR");
    const auto home = mireltest::testHome();

    EXPECT_EQ (appDataFolder(), home.getChildFile (".config/Mirel Studio"));
    EXPECT_EQ (localAppDataProductFolder(), home.getChildFile (".local/share/Mirel Studio"));

    // Relative values are ignored, as the XDG rules say.
    ::setenv ("XDG_CONFIG_HOME", "relative/dir", 1);
    ::setenv ("XDG_DATA_HOME", "", 1);
    // Both the relative path and the empty value set above give way to the defaults under home.
    EXPECT_EQ (roamingAppDataFolder(), home.getChildFile (".config"));
    EXPECT_EQ (localAppDataFolder(), home.getChildFile (".local/share"));
    ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    // user-dirs.dirs, with $HOME expanded; an entry equal to $HOME means unset.
    ::unsetenv ("XDG_DOCUMENTS_DIR");
    ::unsetenv ("XDG_PICTURES_DIR");
    ::unsetenv ("XDG_DOWNLOAD_DIR");
    // The file is looked for in the config folder, so XDG_CONFIG_HOME had to become absolute again
    // first. The three variables were unset so that the entries in the file decide.
    ASSERT_TRUE (home.getChildFile (".config/user-dirs.dirs").replaceWithText (juce::String (juce::CharPointer_UTF8 (
        "# written by xdg-user-dirs-update\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Tài liệu\"\n"
        "XDG_PICTURES_DIR=\"$HOME\"\n"
        "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n"))));
    EXPECT_EQ (documentsFolder(), home.getChildFile (juce::CharPointer_UTF8 ("Tài liệu")));
    // The entry is $HOME itself, so the result is the default name under home and not the home
    // folder.
    EXPECT_EQ (picturesFolder(), home.getChildFile ("Pictures"));
    EXPECT_EQ (downloadsFolder(), juce::File ("/srv/downloads"));
    // The file has no entry for music, which also leads to the default.
    EXPECT_EQ (musicFolder(), home.getChildFile ("Music"));
    home.getChildFile (".config/user-dirs.dirs").deleteFile();
}

TEST (Files, AtomicWriteReplacesWholeAndLeavesNoTemporaries)
{
    const auto dir = mireltest::testHome().getChildFile ("atomic/sub");
    const auto target = dir.getChildFile ("store.json");
    // The test creates neither "atomic" nor "sub", so the write has to make missing parents.
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("{\"version\":1}")));
    ASSERT_TRUE (writeFileAtomically (target, juce::String (juce::CharPointer_UTF8 ("{\"tên\":\"Mirel\"}"))));
    EXPECT_EQ (target.loadFileAsString(), juce::String (juce::CharPointer_UTF8 ("{\"tên\":\"Mirel\"}")));
    // Hidden files count too, as the flag to ignore them is not given; a leftover temporary would
    // make this 2.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 1);

    // A target that cannot be written (its folder is a file) fails and leaves the old file.
    const auto blocker = mireltest::testHome().getChildFile ("atomic/blocker");
    // This relies on the "atomic" folder that the writes above made.
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (writeFileAtomically (blocker.getChildFile ("f.json"), juce::String ("y")));
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST (Files, AtomicWriteGivesTheModeFromTheFirstByte)
{
    const auto dir = mireltest::testHome().getChildFile ("atomic-mode");
    const auto target = dir.getChildFile ("secret.key");
    const auto modeOf = [] (const juce::File& f) {
        struct stat info {};
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    };
    // Fixes the default mode whatever the caller's umask is: 0666 without the bits of 022 gives
    // 0644.
    const auto oldMask = ::umask (022);
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("one")));
    EXPECT_EQ (modeOf (target), 0644);
    // the renamed temporary file brings its mode: the file never had a wider one
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("two"), 0600));
    EXPECT_EQ (modeOf (target), 0600);
    EXPECT_EQ (target.loadFileAsString(), "two");

    EXPECT_EQ (modeOf (target), 0600);
    ::umask (oldMask);
}

TEST (Process, ArgumentsReachTheChildLiterallyWithoutAShell)
{
    // A shell would split this name at the blanks and the semicolon and run the parts in $( ) and
    // backticks. The file appears under exactly this name just when touch gets it as one untouched
    // argument.
    const auto out = mireltest::testHome().getChildFile ("child out; $(rm -rf x) `id`.txt");
    const auto exe = juce::File ("/usr/bin/touch");
    ASSERT_TRUE (exe.existsAsFile());
    ASSERT_GT (launchProcess (exe, { out.getFullPathName() }), 0);
    // The launch returns without waiting for the child to end, so the test polls for up to 200
    // times 10 ms, about two seconds.
    for (int i = 0; i < 200 && ! out.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    EXPECT_TRUE (out.existsAsFile());

    // A program that cannot be started is reported to the caller as -1, not as the pid of a child
    // that fails later.
    EXPECT_EQ (launchProcess (juce::File ("/nonexistent/program"), {}), -1);
    EXPECT_FALSE (openWithDefaultApp (""));
    EXPECT_FALSE (openWithDefaultApp ("--help"));
}
