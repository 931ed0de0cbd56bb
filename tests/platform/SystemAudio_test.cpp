/*
 * Checks device listing, the default device, capture, playback and per-application volume against
 * a sound server with four named sinks, and then the lookup of running programs by name. The
 * server tests open the library's objects on those sinks, start outside programs through the
 * fixture's server, and poll with `eventually` because the server and the players work at their
 * own pace. Two tests without the fixture point the library at an address that refuses connections
 * or does not answer, to check its results and its time limits. The last two start renamed
 * processes and look for them by prefix.
 */
#include "platform/Process.h"
#include "platform/SystemAudio.h"
#include "platform/SystemAudioCapture.h"
#include "platform/SystemAudioPlayback.h"
#include "support/PrivatePulseSuite.h"
#include "support/SoundServerTools.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>

using namespace mirel::platform;

using namespace mireltest::soundserver;

//==============================================================================
class SystemAudioServer : public mireltest::PrivatePulseSuite<SystemAudioServer>
{
public:
    // The strings of an entry come back from the library as a device's id, name and form factor,
    // in this order of entries, so a change here needs the same change in the table of
    // ListsDevicesInCreationOrder. Two entries have no form factor, which covers devices that
    // report none. The sink mirel_gone is the one that CaptureAndPlaybackFailWhenTheirDeviceGoes
    // unloads.
    static std::vector<mireltest::PrivatePulseServer::Sink> sinks()
    {
        return { { "mirel_a", "Test Speakers", "speaker" },
                 { "mirel_b", "Test Headphones", "headphone" },
                 { "mirel_c", "Third Output", "" },
                 { "mirel_gone", "Removable Output", "" } };
    }

protected:
    // Runs the tool against the fixture's server and returns what it printed. A non-zero exit code
    // is recorded as a failure but does not stop the test, so callers still get the text and must
    // check what they take from it.
    juce::String pactl (const juce::StringArray& args)
    {
        juce::String out;
        EXPECT_EQ (server->runTool ("pactl", args, &out), 0) << args.joinIntoString (" ") << "\n" << out;
        return out;
    }
};

TEST_F (SystemAudioServer, ListsDevicesInCreationOrder)
{
    juce::String error;
    const auto devices = listPlaybackDevices (systemAudioTimeoutMs, &error);
    // The count must be fatal: the loop below runs to devices.size() and indexes a table of four,
    // so a fifth device would read past its end.
    ASSERT_EQ (devices.size(), 4u) << error;

    const struct
    {
        const char *id, *name, *formFactor;
        bool speaker;
    } expected[] = { { "mirel_a", "Test Speakers", "speaker", true },
                     { "mirel_b", "Test Headphones", "headphone", false },
                     { "mirel_c", "Third Output", "", false },
                     { "mirel_gone", "Removable Output", "", false } };
    for (size_t i = 0; i < devices.size(); ++i)
    {
        EXPECT_EQ (devices[i].id, expected[i].id);
        EXPECT_EQ (devices[i].name, expected[i].name);
        EXPECT_EQ (devices[i].formFactor, expected[i].formFactor);
        EXPECT_EQ (devices[i].isSpeaker(), expected[i].speaker);
        // PulseAudio names a sink's monitor after the sink, so mirel_a is recorded through
        // mirel_a.monitor.
        EXPECT_EQ (devices[i].monitorSource, juce::String (expected[i].id) + ".monitor");
        EXPECT_EQ (devices[i].sampleRate, rate);
        EXPECT_EQ (devices[i].channels, 2);
    }
    EXPECT_TRUE (isSystemAudioAvailable());
}

TEST_F (SystemAudioServer, FindsDevicesByExactTrimmedName)
{
    const auto tooLong = juce::String::repeatedString ("x", 10000);
    const struct
    {
        juce::String name;
        // An empty id means that no device may be found. "Test" begins two of the device names and
        // still has to match neither, and a difference in case alone is enough to refuse a name.
        const char* id;
    } cases[] = { { "Test Headphones", "mirel_b" }, { "  Test Headphones \t", "mirel_b" }, { "test headphones", "" },
                  { "Test", "" }, { "", "" }, { "   ", "" }, { tooLong, "" } };
    for (auto& c : cases)
    {
        PlaybackDevice d;
        juce::String error;
        const bool found = findPlaybackDeviceByName (c.name, d, systemAudioTimeoutMs, &error);
        // The message is cut to 40 characters so that a failure of the 10000-character case stays
        // readable.
        EXPECT_EQ (found, juce::String (c.id).isNotEmpty()) << c.name.substring (0, 40);
        if (found)
            EXPECT_EQ (d.id, c.id);
        else
            EXPECT_TRUE (error.isNotEmpty());
    }
}

TEST_F (SystemAudioServer, SetsTheDefaultDevice)
{
    // Two ids in turn make at least one call a real change, whatever the default was before. The
    // last one, mirel_a, is what the check at the end of the test expects.
    for (auto id : { "mirel_c", "mirel_a" })
    {
        juce::String error;
        ASSERT_TRUE (setDefaultPlaybackDevice (id, systemAudioTimeoutMs, &error)) << error;
        EXPECT_EQ (getDefaultPlaybackDeviceId(), id);
        // Asks the server through a separate program, so the result does not rest on the library's
        // own getter alone.
        EXPECT_TRUE (pactl ({ "info" }).contains (juce::String ("Default Sink: ") + id));
    }
    for (auto bad : { juce::String(), juce::String ("   "), juce::String ("no_such_sink"),
                      juce::String::repeatedString ("y", 10000) })
    {
        juce::String error;
        EXPECT_FALSE (setDefaultPlaybackDevice (bad, systemAudioTimeoutMs, &error));
        EXPECT_TRUE (error.isNotEmpty());
    }
    // The refused calls must leave the default where the loop above put it.
    EXPECT_EQ (getDefaultPlaybackDeviceId(), "mirel_a");
}

TEST_F (SystemAudioServer, CapturesWhatAnotherProgramPlays)
{
    SystemAudioCapture capture;
    juce::String error;
    // The capture is opened before the player starts, so the start of the tone cannot be missed.
    ASSERT_TRUE (capture.open ("mirel_a", SystemAudioCapture::Mode::wholeDevice, error)) << error;
    EXPECT_EQ (capture.getSampleRate(), rate);

    const int player = server->startTool ("paplay", { "--device=mirel_a", writeTone (440.0, 6.0, 0.5f).getFullPathName() });
    ASSERT_GT (player, 0);

    Recorder rec { capture };
    // The result is ignored here because the player has to be stopped before a fatal check can
    // leave the test. The wait also ends on a failure, and the two checks after stopTool tell a
    // failed capture from one that delivered too little.
    eventually ([&] { rec.poll(); return rec.failed || rec.audio.size() >= (size_t) (1.5 * rate); }, 10000);
    server->stopTool (player);
    ASSERT_FALSE (rec.failed);
    ASSERT_GE (rec.audio.size(), (size_t) (1.5 * rate));

    // Of at least 1.5 seconds recorded, only the last half second is measured, which leaves out
    // the first second, where the tone may not have begun.
    const auto block = rec.last ((size_t) (rate / 2));
    EXPECT_NEAR (zeroCrossingFrequency (block), 440.0, 4.0);
    EXPECT_NEAR (amplitudeAt (block, 440.0), 0.5, 0.05);
}

TEST_F (SystemAudioServer, LeavesOutThisProcessButKeepsOtherPrograms)
{
    // The mode that leaves out this process depends on this ability, so the test stops here when
    // it is absent.
    ASSERT_TRUE (SystemAudioCapture::canLeaveOutOwnProcess());

    SystemAudioCapture others, everything;
    juce::String error;
    ASSERT_TRUE (others.open ("mirel_b", SystemAudioCapture::Mode::leaveOutOwnProcess, error)) << error;
    ASSERT_TRUE (everything.open ("mirel_b", SystemAudioCapture::Mode::wholeDevice, error)) << error;

    // This process plays its own tone on the same device, addressed by name where the captures use
    // the id. The peaks of 0.4 here and 0.3 for each of the two players add up to 1.0 at most, so
    // the device's mix stays within full scale and the amplitudes can be compared.
    TonePlayer own ("Test Headphones", 1000.0);
    // Waits for either outcome, so a player that fails is reported with its error at once instead
    // of after the whole wait.
    ASSERT_TRUE (eventually ([&] { return own.opened || own.failed; }));
    ASSERT_TRUE (own.opened.load()) << own.error;
    // Two other programs, so that the mix of several streams is checked too.
    const int a = server->startTool ("paplay", { "--device=mirel_b", writeTone (440.0, 8.0, 0.3f).getFullPathName() });
    const int b = server->startTool ("paplay", { "--device=mirel_b", writeTone (660.0, 8.0, 0.3f).getFullPathName() });
    ASSERT_GT (a, 0);
    ASSERT_GT (b, 0);

    Recorder mixed { others }, whole { everything };
    // Keeps the highest count seen, since the players' streams come and go during the recording.
    // It must reach 2: the stream of this process is not counted, although it plays on the same
    // device.
    int mostStreams = 0;
    eventually ([&]
                {
                    mixed.poll();
                    whole.poll();
                    mostStreams = juce::jmax (mostStreams, others.getNumMixedStreams());
                    return mixed.failed || whole.failed
                           || (mixed.audio.size() >= (size_t) (2 * rate) && whole.audio.size() >= (size_t) (2 * rate));
                },
                12000);
    // Both players are stopped before the fatal checks, which would otherwise leave them running.
    server->stopTool (a);
    server->stopTool (b);
    EXPECT_EQ (mostStreams, 2);
    ASSERT_FALSE (mixed.failed);
    ASSERT_FALSE (whole.failed);
    ASSERT_GE (mixed.audio.size(), (size_t) (2 * rate));

    // The whole device carries all three tones; the other programs' mix only theirs, each whole.
    const auto wholeBlock = whole.last ((size_t) (rate / 2));
    EXPECT_NEAR (amplitudeAt (wholeBlock, 1000.0), 0.4, 0.05);
    EXPECT_NEAR (amplitudeAt (wholeBlock, 440.0), 0.3, 0.05);

    const auto mixedBlock = mixed.last ((size_t) (rate / 2));
    EXPECT_NEAR (amplitudeAt (mixedBlock, 440.0), 0.3, 0.05);
    EXPECT_NEAR (amplitudeAt (mixedBlock, 660.0), 0.3, 0.05);
    // The own tone reaches 0.4 on the device, so a limit of 0.01 allows less than a fortieth of it
    // into the mix.
    EXPECT_LT (amplitudeAt (mixedBlock, 1000.0), 0.01);
}

TEST_F (SystemAudioServer, OwnPlaybackMarksItsDevice)
{
    // Needs a process with no playback stream left open; one that lingered from elsewhere would
    // make the later comparison with a single device fail too.
    EXPECT_TRUE (devicesCarryingProcess().isEmpty());
    {
        // The inner scope ends the playback, and the check after it polls, because the server may
        // list the stream for a moment longer.
        SystemAudioPlayback out;
        juce::String error;
        ASSERT_TRUE (out.open ("  Third Output ", 20.0, error)) << error;
        EXPECT_EQ (out.getDeviceId(), "mirel_c");
        EXPECT_EQ (out.getDeviceName(), "Third Output");
        EXPECT_EQ (out.getSampleRate(), rate);
        EXPECT_EQ (out.getNumChannels(), 2);
        EXPECT_GT (out.getLatencyMs(), 0.0);
        EXPECT_GT (out.getBufferFrames(), 0);
        EXPECT_FALSE (out.hasFailed());

        EXPECT_EQ (devicesCarryingProcess(), juce::StringArray { "mirel_c" });
        EXPECT_TRUE (isOwnOutputDevice ("mirel_c"));
        EXPECT_FALSE (isOwnOutputDevice ("mirel_a"));
        EXPECT_FALSE (isOwnOutputDevice (""));
    }
    EXPECT_TRUE (eventually ([] { return devicesCarryingProcess().isEmpty(); }));
}

TEST_F (SystemAudioServer, PlaybackRefusesNamesThatAreNotExact)
{
    for (auto name : { juce::String ("third output"), juce::String ("Third"), juce::String(), juce::String (" \t "),
                       juce::String::repeatedString ("z", 10000) })
    {
        SystemAudioPlayback out;
        juce::String error;
        // Starts as none so that the check below proves that open sets the reason.
        auto failure = SystemAudioPlayback::Failure::none;
        EXPECT_FALSE (out.open (name, 20.0, error, &failure));
        // Blank names count as a device not found as well, so callers need no separate case for
        // them.
        EXPECT_EQ (failure, SystemAudioPlayback::Failure::deviceNotFound);
        EXPECT_TRUE (error.startsWith ("Device not found: ")) << error;
        EXPECT_FALSE (out.isOpen());
        // An object that failed to open reports a latency of -1.0, which cannot be mistaken for a
        // real one, and refuses even a write of zero frames.
        EXPECT_EQ (out.getLatencyMs(), -1.0);
        EXPECT_FALSE (out.write (nullptr, 0));
    }
}

TEST_F (SystemAudioServer, SetsOtherApplicationsVolumeAndMute)
{
    const int player = server->startTool ("paplay", { "--device=mirel_c", writeTone (440.0, 10.0, 0.1f).getFullPathName() });
    ASSERT_GT (player, 0);
    std::vector<ApplicationStream> streams;
    // The lambda stores the list as it tests it, so the poll that succeeds leaves its streams for
    // the lines below.
    ASSERT_TRUE (eventually ([&] { return ! (streams = listApplicationStreams ("mirel_c")).empty(); }));
    ASSERT_EQ (streams.size(), 1u);
    EXPECT_EQ (streams[0].processId, player);
    EXPECT_EQ (streams[0].deviceId, "mirel_c");
    EXPECT_TRUE (listApplicationStreams ("mirel_a").empty());

    const auto index = streams[0].index;
    // The first pair sets volume and mute in one call and shows that the volume still reads as 0.5
    // while muted; the second shows that both can be undone.
    for (auto [volume, muted] : { std::pair { 0.5f, true }, std::pair { 1.0f, false } })
    {
        juce::String error;
        ASSERT_TRUE (setApplicationStreamVolume (index, volume, muted, systemAudioTimeoutMs, &error)) << error;
        const auto now = listApplicationStreams ("mirel_c");
        ASSERT_EQ (now.size(), 1u);
        EXPECT_NEAR (now[0].volume, volume, 0.01);
        EXPECT_EQ (now[0].muted, muted);
    }

    juce::String error;
    EXPECT_FALSE (setApplicationStreamVolume (index + 1000, 1.0f, false, systemAudioTimeoutMs, &error));
    EXPECT_TRUE (error.isNotEmpty());
    // The index is still valid here, so it is the volume, not a number, that must cause the
    // refusal.
    EXPECT_FALSE (setApplicationStreamVolume (index, std::nanf (""), false));
    server->stopTool (player);
}

TEST_F (SystemAudioServer, CaptureAndPlaybackFailWhenTheirDeviceGoes)
{
    SystemAudioCapture whole, mixed;
    SystemAudioPlayback out;
    juce::String error;
    ASSERT_TRUE (whole.open ("mirel_gone", SystemAudioCapture::Mode::wholeDevice, error)) << error;
    ASSERT_TRUE (mixed.open ("mirel_gone", SystemAudioCapture::Mode::leaveOutOwnProcess, error)) << error;
    ASSERT_TRUE (out.open ("Removable Output", 20.0, error)) << error;

    // Find the module of the sink and unload it.
    juce::String module;
    // The first tab-separated field of a line is the module's index: a line that starts with 23
    // and holds sink_name=mirel_gone gives "23", which unload-module takes.
    for (auto& line : juce::StringArray::fromLines (pactl ({ "list", "short", "modules" })))
        if (line.contains ("sink_name=mirel_gone"))
            module = line.upToFirstOccurrenceOf ("\t", false, false).trim();
    ASSERT_TRUE (module.isNotEmpty());
    // Removes the sink from the server for good. Whatever needs all four sinks, or this one,
    // cannot run after it on the same server.
    pactl ({ "unload-module", module });

    // A negative size is how a lost device shows, as against 0 for no data yet. The loss reaches
    // the objects some time after the unload, hence the polling.
    EXPECT_TRUE (eventually ([&] { return whole.getNextPacketSize() < 0; }));
    EXPECT_TRUE (eventually ([&] { return mixed.getNextPacketSize() < 0; }));
    EXPECT_TRUE (eventually ([&] { return out.getWritableFrames() < 0; }));
    EXPECT_TRUE (out.hasFailed());
    std::vector<float> l (64), r (64);
    EXPECT_EQ (whole.readPacket (l.data(), r.data(), 64), -1);

    SystemAudioCapture again;
    EXPECT_FALSE (again.open ("mirel_gone", SystemAudioCapture::Mode::wholeDevice, error));
    EXPECT_EQ (error, "Device not found: mirel_gone");
}

TEST_F (SystemAudioServer, CaptureRefusesBadDeviceIds)
{
    // "Test Speakers" is a device's name and not its id. Capture goes by id, playback by name, and
    // the two must not be mixed up.
    for (auto id : { juce::String(), juce::String ("   "), juce::String ("Test Speakers"),
                     juce::String::repeatedString ("w", 10000) })
        for (auto mode : { SystemAudioCapture::Mode::wholeDevice, SystemAudioCapture::Mode::leaveOutOwnProcess })
        {
            SystemAudioCapture capture;
            juce::String error;
            EXPECT_FALSE (capture.open (id, mode, error));
            EXPECT_TRUE (error.isNotEmpty());
            EXPECT_FALSE (capture.isOpen());
            EXPECT_EQ (capture.getNextPacketSize(), -1);
        }
}

//==============================================================================
TEST (SystemAudioNoServer, DeadServerGivesEmptyResultsAtOnce)
{
    // Nothing in this test creates the socket, so connecting to it fails at once.
    const auto missing = mireltest::testHome().getChildFile ("no-server/native");
    ScopedServerAddress address ("unix:" + missing.getFullPathName());

    // The clock covers the whole run of calls below, so together they have to finish within one
    // second.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::String error;
    EXPECT_TRUE (listPlaybackDevices (systemAudioTimeoutMs, &error).empty());
    EXPECT_TRUE (error.startsWith ("Sound server not reachable")) << error;
    EXPECT_FALSE (isSystemAudioAvailable());
    EXPECT_TRUE (getDefaultPlaybackDeviceId().isEmpty());
    EXPECT_FALSE (setDefaultPlaybackDevice ("mirel_a"));
    EXPECT_TRUE (listApplicationStreams().empty());
    EXPECT_TRUE (devicesCarryingProcess().isEmpty());
    SystemAudioCapture capture;
    EXPECT_FALSE (capture.open ("mirel_a", SystemAudioCapture::Mode::wholeDevice, error));
    SystemAudioPlayback out;
    auto failure = SystemAudioPlayback::Failure::none;
    EXPECT_FALSE (out.open ("Test Speakers", 20.0, error, &failure));
    // The reason must be the missing server and not an unknown device, although the name could not
    // be looked up in either case.
    EXPECT_EQ (failure, SystemAudioPlayback::Failure::noServer);
    // A refused connection must not wait for the timeout.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
}

TEST (SystemAudioNoServer, SilentServerIsCutOffByTheTimeout)
{
    // A socket that takes connections but never answers.
    const auto path = mireltest::testHome().getChildFile ("silent-native").getFullPathName().toStdString();
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (fd, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the zero-initialised struct supplies the
    // terminator.
    std::strncpy (addr.sun_path, path.c_str(), sizeof (addr.sun_path) - 1);
    ASSERT_EQ (::bind (fd, (sockaddr*) &addr, sizeof (addr)), 0);
    // Listening is enough: the kernel completes connections up to the backlog without an accept,
    // so the client gets through and then waits for an answer that does not come.
    ASSERT_EQ (::listen (fd, 16), 0);
    ScopedServerAddress address ("unix:" + juce::String (path));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::String error;
    // Two calls with a limit of 300 ms come to about 600 ms, which leaves the bound of 2500 ms at
    // the end plenty of room on a slow machine.
    EXPECT_TRUE (listPlaybackDevices (300, &error).empty());
    EXPECT_TRUE (error.isNotEmpty());
    SystemAudioCapture capture;
    EXPECT_FALSE (capture.open ("mirel_a", SystemAudioCapture::Mode::leaveOutOwnProcess, error, 300));
    // Both gave up at their own 300 ms limit, not at the default one.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2500.0);
    ::close (fd);
}

//==============================================================================
TEST (RunningProcesses, SeesARenamedProgramByItsName)
{
    // A copy of sleep under another file name makes a harmless process with that name. Its
    // argument of 30 seconds lets it end by itself should a fatal check leave the test early.
    const auto fakeDaw = mireltest::testHome().getChildFile ("bin/Cubase13");
    ASSERT_TRUE (fakeDaw.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File ("/bin/sleep").copyFileTo (fakeDaw));
    ASSERT_TRUE (fakeDaw.setExecutePermission (true));

    const juce::StringArray dawPrefixes { "cubase", "nuendo", "asiolink" };
    const int pid = launchProcess (fakeDaw, { "30" });
    ASSERT_GT (pid, 0);
    EXPECT_TRUE (eventually ([&] { return isProcessRunningWithPrefix (dawPrefixes); }));
    EXPECT_TRUE (runningProcessNames().contains ("Cubase13"));
    // Prefixes match without regard to case, while the list of names above keeps the case of the
    // file.
    EXPECT_TRUE (isProcessRunningWithPrefix ({ "CUBASE1" }));
    EXPECT_FALSE (isProcessRunningWithPrefix ({ "nuendo", "asiolink" }));
    // Blank prefixes match nothing rather than everything.
    EXPECT_FALSE (isProcessRunningWithPrefix ({ "", "  " }));
    EXPECT_FALSE (isProcessRunningWithPrefix ({}));

    ::kill (pid, SIGTERM);
    // The signal does not end the process at once, so its disappearance is polled for.
    EXPECT_TRUE (eventually ([&] { return ! isProcessRunningWithPrefix (dawPrefixes); }));
}

// Under Wine the command name is the loader's; the program is known by the base name of its first
// argument, a Windows path, which may be longer than one read of the file.
TEST (RunningProcesses, SeesAProgramByItsFirstArgument)
{
    struct Case
    {
        const char* name;
        // Sets the length of the first argument: 3 + 8 + 1 + 21 = 33 characters for the short case
        // and 3 + 3000 + 1 + 20 = 3024 for the long one, with the name at the very end in both.
        int folderLength;
    };
    for (const auto& c : { Case { "MirelArgZeroShort.exe", 8 }, Case { "MirelArgZeroLong.exe", 3000 } })
    {
        SCOPED_TRACE (c.name);
        const std::string argZero = "C:\\" + std::string ((size_t) c.folderLength, 'x') + "\\" + c.name;
        // Forks by hand because the first argument has to differ from the file that is run,
        // /bin/sleep.
        const pid_t pid = ::fork();
        ASSERT_GE (pid, 0);
        // The child either becomes sleep or leaves through _exit, which skips the exit handlers
        // and buffered output it shares with the test program. It must not return into the loop.
        if (pid == 0)
        {
            const char* argv[] = { argZero.c_str(), "30", nullptr };
            ::execv ("/bin/sleep", const_cast<char* const*> (argv));
            ::_exit (127);
        }
        const juce::String prefix = juce::String (c.name).upToFirstOccurrenceOf (".", false, false).toLowerCase();
        // Polls because the child still carries the test program's own arguments until execv has
        // replaced them.
        EXPECT_TRUE (eventually ([&] { return isProcessRunningWithPrefix ({ prefix }); }));
        EXPECT_TRUE (runningProcessNames().contains (c.name));
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        // No polling is needed here: waitpid has returned, so the process has ended and been
        // reaped.
        EXPECT_FALSE (isProcessRunningWithPrefix ({ prefix }));
    }
}
