/*
 * Runs a copy of the mirel-camera program as child processes and compares what it leaves behind
 * with what the studio's own check reports. The fixture points the environment at a private home
 * and runtime folder, so the program and the functions called in the test meet at the same files.
 * Two things are followed throughout: the files that registration writes, and the lock file
 * through which runningInstance() finds the serving process. Tests that need pictures call
 * startServer() first, which moves the runtime folder to a private PipeWire server. The last test
 * needs no process and checks the quoting of paths alone.
 */
#include "BuildPaths.h"
#include "ChildProcesses.h"
#include "MessagePump.h"
#include "PipeWireCameraConsumer.h"
#include "PrivateHome.h"
#include "PrivatePipeWireServer.h"
#include "ScopedEnvironmentVariable.h"
#include "WaitFor.h"

#include "CameraFilter/CameraRegistration.h"
#include "CameraFilter/InstanceLock.h"
#include "camera/linux/VirtualCameraRegistration.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct ProgramResult
{
    // Starts at -1, which is none of the exit codes the tests expect, so a program that never
    // started cannot pass for one that succeeded.
    int code = -1;
    juce::String output;
};

// A private home (HOME and the XDG folders), its own runtime folder, and a copy of mirel-camera
// inside it that the tests may move away.
class MirelCameraRegistration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = mireltest::makePrivateHome ("/tmp/mirel-camera-home-XXXXXX");
        ASSERT_TRUE (home.isDirectory());
        // The variables must name the private runtime folder before any program starts or any
        // check runs, or the tests would meet the real session's service.
        useRuntime (home.getChildFile ("run"));
        program = installCopy (home.getChildFile ("bin"));
    }

    // The order matters: the service is found through the runtime folder, so it is ended while the
    // variables still point there. The home goes last, after the processes that use it. The
    // collected program output is printed just for failed tests.
    void TearDown() override
    {
        endService();
        for (int child : children)
            mireltest::terminate (child);
        consumer.reset();
        runtimeVariable.reset();
        pipewireVariable.reset();
        if (HasFailure())
            std::cerr << allOutput << "\n";
        home.deleteRecursively();
    }

    void useRuntime (const juce::File& folder)
    {
        // Runtime folders are meant for their owner alone, hence mode 0700 whatever the umask
        // left.
        folder.createDirectory();
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
        // The old guards go before new ones are made. Assigning straight over them would construct
        // the new guard first and destroy the old one afterwards, and its restore would then undo
        // the new value.
        runtimeVariable.reset();
        pipewireVariable.reset();
        runtimeVariable = std::make_unique<mireltest::ScopedEnvironmentVariable> ("XDG_RUNTIME_DIR", folder.getFullPathName());
        pipewireVariable = std::make_unique<mireltest::ScopedEnvironmentVariable> ("PIPEWIRE_RUNTIME_DIR", folder.getFullPathName());
    }

    // Puts the built program, which lies beside the standalone, into folder and returns the copy's
    // path. Tests can move or register that copy without touching the build.
    juce::File installCopy (const juce::File& folder)
    {
        const juce::File built = juce::File (MIREL_STANDALONE_PATH).getSiblingFile ("mirel-camera");
        folder.createDirectory();
        const auto copy = folder.getChildFile ("mirel-camera");
        std::error_code error;
        std::filesystem::copy_file (built.getFullPathName().toStdString(), copy.getFullPathName().toStdString(),
                                    std::filesystem::copy_options::overwrite_existing, error);
        // A plain EXPECT, because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_FALSE (error) << error.message();
        return copy;
    }

    // Runs the program to its end (10 s at most).
    ProgramResult run (const juce::StringArray& args, const juce::File& which = {})
    {
        // Each run gets its own numbered file, so a later run does not overwrite the output of an
        // earlier one.
        const auto out = home.getChildFile ("out-" + juce::String (++runs) + ".txt");
        const int pid = mireltest::spawn (which == juce::File() ? program : which, args, {}, out);
        ProgramResult result;
        // Covers both a failed start and a timeout; a process id exists to be ended just in the
        // second case. The failure is recorded without leaving the caller, which still gets the
        // output so far.
        if (pid <= 0 || ! mireltest::waitFor (pid, 10000, &result.code))
        {
            if (pid > 0)
                mireltest::terminate (pid);
            ADD_FAILURE() << "mirel-camera " << args.joinIntoString (" ") << " did not end";
        }
        result.output = out.loadFileAsString();
        allOutput << "mirel-camera " << args.joinIntoString (" ") << " -> " << result.code << "\n" << result.output;
        return result;
    }

    // Asks the studio's side, in the test's own process. State and text come as a pair so that one
    // comparison covers both.
    std::pair<mrcam::VirtualCameraState, std::string> check() const
    {
        std::string detail;
        const auto state = mrcam::lx::checkVirtualCameraRegistration (&detail);
        return { state, detail };
    }

    // Signal 0 delivers nothing and merely asks whether the process exists. A child that has died
    // but was not yet waited for still counts as existing.
    static bool alive (int pid) { return ::kill (pid, 0) == 0; }

    void endService()
    {
        const int pid = mrcam::ds::runningInstance();
        // The guard is essential: runningInstance() gives -1 when nothing serves, and kill() with
        // -1 would signal every process this user may signal.
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            // Waits until the lock no longer names a running instance, so the caller can start
            // another one at once.
            mireltest::within (3000, [] { return mrcam::ds::runningInstance() <= 0; });
        }
    }

    juce::File entry() const { return home.getChildFile (".config/autostart/mirel-camera.desktop"); }
    juce::File record() const { return home.getChildFile (".config/Mirel Studio/mirel-camera.json"); }

    // The value of the first Exec= line as it stands in the file, quotes and escapes included;
    // empty if there is none.
    juce::String execOf (const juce::File& file) const
    {
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        for (const auto& l : lines)
            if (l.startsWith ("Exec="))
                return l.fromFirstOccurrenceOf ("Exec=", false, false);
        return {};
    }

    // A consumer of the camera on a private PipeWire server that becomes this test's runtime folder.
    void startServer()
    {
        if (! mireltest::PrivatePipeWireServer::isInstalled())
            GTEST_SKIP() << "PipeWire is not installed";
        juce::String error;
        ASSERT_TRUE (server.start (error)) << error;
        // From here on the lock file is looked for in the server's folder as well, so programs and
        // consumers must be started after this call.
        useRuntime (server.folder());
    }

    // The fixture owns the consumer, and the returned reference lasts until the next consume() or
    // TearDown(). A failed start is reported but still returns, so callers see it again as missing
    // frames.
    mireltest::PipeWireCameraConsumer& consume()
    {
        consumer = std::make_unique<mireltest::PipeWireCameraConsumer> ("video/x-raw,format=NV12,width=1080,height=1920");
        juce::String error;
        EXPECT_TRUE (consumer->start (error)) << error;
        return *consumer;
    }

    juce::File home, program;
    mireltest::PrivatePipeWireServer server;
    std::unique_ptr<mireltest::ScopedEnvironmentVariable> runtimeVariable, pipewireVariable;
    std::unique_ptr<mireltest::PipeWireCameraConsumer> consumer;
    // Processes the tests spawned themselves and TearDown() must end. A service started by
    // --register is not listed here; endService() finds it through the lock.
    std::vector<int> children;
    int runs = 0;
    juce::String allOutput;
};

using State = mrcam::VirtualCameraState;

// One long walk through the states, each step building on the one before: not installed, ready,
// service off, entry missing, repaired, program missing, unregistered.
TEST_F (MirelCameraRegistration, RegisterStartsTheServiceAndTheCheckFollowsEveryStep)
{
    EXPECT_EQ (check().first, State::notInstalled);

    auto r = run ({ "--register" });
    ASSERT_EQ (r.code, 0) << r.output;
    // The Exec value is read back through the studio's parser, so writer and reader are shown to
    // agree on the path.
    EXPECT_EQ (juce::String (mrcam::lx::desktopEntryProgram (execOf (entry()).toStdString())), program.getFullPathName());
    const auto parsed = juce::JSON::parse (record().loadFileAsString());
    EXPECT_EQ (int (parsed["version"]), 1);
    EXPECT_EQ (parsed["program"].toString(), program.getFullPathName());
    EXPECT_EQ (parsed["autostart"].toString(), entry().getFullPathName());
    EXPECT_TRUE (entry().loadFileAsString().contains ("\nType=Application\nName=Mirel Camera\n"));
    EXPECT_TRUE (entry().loadFileAsString().contains ("\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n"));
    // --register has already returned, yet the service it started goes on running and holds the
    // lock.
    const int service = mrcam::ds::runningInstance();
    ASSERT_GT (service, 0);
    struct stat lockInfo {};
    ASSERT_EQ (::stat (home.getChildFile ("run/mirel-camera.lock").getFullPathName().toRawUTF8(), &lockInfo), 0);
    // The mask drops the file type bits, leaving the permissions: the owner may read and write,
    // nobody else.
    EXPECT_EQ (lockInfo.st_mode & 0777, 0600u);
    EXPECT_EQ (check(), std::make_pair (State::ready, "Mirel Camera (PipeWire) registered: " + program.getFullPathName().toStdString()));

    // Twice: the same two files, the same one service.
    const auto entryText = entry().loadFileAsString(), recordText = record().loadFileAsString();
    r = run ({ "--register" });
    ASSERT_EQ (r.code, 0) << r.output;
    EXPECT_EQ (entry().loadFileAsString(), entryText);
    EXPECT_EQ (record().loadFileAsString(), recordText);
    // One child each also shows that no temporary file stays behind from rewriting.
    EXPECT_EQ (entry().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (record().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (mrcam::ds::runningInstance(), service);

    ::kill (service, SIGTERM);
    // The process takes a moment to end after SIGTERM, so the check is repeated for up to 3 s.
    EXPECT_TRUE (mireltest::within (3000, [&] { return check().first == State::cameraServiceOff; })) << check().second;
    EXPECT_EQ (check().second, "Mirel Camera is registered but not running");

    // The service is still off here, so two things are wrong at once; the missing entry is what
    // gets reported.
    ASSERT_TRUE (entry().deleteFile());
    EXPECT_EQ (check(), std::make_pair (State::needsRepair, "autostart entry missing: " + entry().getFullPathName().toStdString()));
    ASSERT_EQ (run ({ "--register" }).code, 0); // the repair
    EXPECT_EQ (check().first, State::ready) << check().second;

    // The service started by the repair keeps running from the moved file. The check still asks
    // for repair, because it looks for the program at the registered path.
    const auto moved = home.getChildFile ("elsewhere");
    ASSERT_TRUE (program.moveFileTo (moved));
    EXPECT_EQ (check(), std::make_pair (State::needsRepair, "program missing: " + program.getFullPathName().toStdString()));
    // Back in place, since --unregister below is run from this same copy.
    ASSERT_TRUE (moved.moveFileTo (program));

    // A new service id, as the repair started a second process after the first was ended.
    const int second = mrcam::ds::runningInstance();
    ASSERT_GT (second, 0);
    r = run ({ "--unregister" });
    ASSERT_EQ (r.code, 0) << r.output;
    EXPECT_FALSE (entry().exists());
    EXPECT_FALSE (record().exists());
    EXPECT_TRUE (mireltest::within (1000, [] { return mrcam::ds::runningInstance() <= 0; }));
    EXPECT_EQ (check().first, State::notInstalled) << check().second;
}

TEST_F (MirelCameraRegistration, TheStudiosInstallRunsTheProgramAndThenFindsTheCameraReady)
{
    // The callback writes to these locals, so they must live until it has run; the pump below
    // waits for that.
    bool called = false;
    std::pair<State, std::string> answer;
    mrcam::lx::registerVirtualCamera (program, [&] (State state, const std::string& detail) {
        called = true;
        answer = { state, detail };
    });
    // The answer arrives through the message loop, so the test has to pump messages while it
    // waits, for 10 s at most.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return called; }, 10000));
    EXPECT_EQ (answer, std::make_pair (State::ready, "Mirel Camera (PipeWire) registered: " + program.getFullPathName().toStdString()));
    EXPECT_GT (mrcam::ds::runningInstance(), 0);
}

TEST_F (MirelCameraRegistration, UnregisterWithoutARegistrationSucceedsAndCreatesNothing)
{
    const auto r = run ({ "--unregister" });
    EXPECT_EQ (r.code, 0) << r.output;
    // The count is 0 for a missing folder as well as for an empty one, so either would do. The run
    // folder must not even gain a lock file.
    EXPECT_EQ (home.getChildFile (".config").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (home.getChildFile ("run").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (MirelCameraRegistration, AConfigFolderThatCannotBeWrittenFailsNamingThePath)
{
    // A plain file in the place of the config folder makes creating anything below it fail even
    // for root, which permission bits would not.
    const auto plain = home.getChildFile ("config-file");
    ASSERT_TRUE (plain.replaceWithText ("not a folder"));
    mireltest::ScopedEnvironmentVariable config ("XDG_CONFIG_HOME", plain.getFullPathName());
    const auto r = run ({ "--register" });
    EXPECT_EQ (r.code, 1);
    EXPECT_TRUE (r.output.contains ("Could not register Mirel Camera: " + plain.getFullPathName() + "/")) << r.output;
    EXPECT_EQ (plain.loadFileAsString(), "not a folder");
    // The failure comes before any service is started: no instance runs and the runtime folder
    // holds no lock file.
    EXPECT_EQ (mrcam::ds::runningInstance(), -1);
    EXPECT_EQ (home.getChildFile ("run").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (MirelCameraRegistration, AnyOtherCommandLineGetsTheUsageAndExitCodeTwo)
{
    // Near misses: a missing pair of dashes, both options at once, and an argument that is present
    // but empty. The last differs from no argument at all, which starts the service.
    const juce::StringArray lines[] = { { "--bogus" }, { "register" }, { "-h" }, { "--register", "--unregister" }, { "" } };
    for (const auto& args : lines)
    {
        SCOPED_TRACE (args.joinIntoString (" ").toStdString());
        const auto r = run (args);
        // 2 is for a wrong command line, distinct from the 1 of a registration that failed.
        EXPECT_EQ (r.code, 2);
        EXPECT_TRUE (r.output.startsWith ("Usage: mirel-camera")) << r.output;
    }
    EXPECT_FALSE (entry().exists());
    EXPECT_EQ (mrcam::ds::runningInstance(), -1);
}

TEST_F (MirelCameraRegistration, ASecondInstanceSaysSoAndTheFirstKeepsServing)
{
    startServer();
    const auto out = home.getChildFile ("first.txt");
    const int first = mireltest::spawn (program, {}, {}, out);
    ASSERT_GT (first, 0);
    children.push_back (first);
    // The second instance must not start before the first holds the lock, or the two would race
    // for it.
    ASSERT_TRUE (mireltest::within (5000, [&] { return mrcam::ds::runningInstance() == first; })) << out.loadFileAsString();
    auto& c = consume();
    ASSERT_TRUE (mireltest::within (10000, [&] { return c.count() > 0; })) << c.error();

    // The counter is unsigned, so the difference below stays right even if it wraps between the
    // two readings.
    const auto started = juce::Time::getMillisecondCounter();
    const auto r = run ({});
    EXPECT_EQ (r.code, 0);
    EXPECT_LE (juce::Time::getMillisecondCounter() - started, 2000u + 3000u); // 2 s, and a loaded machine's start
    EXPECT_TRUE (r.output.contains ("Mirel Camera is already running")) << r.output;

    // Frames must go on arriving after the second instance has left: at least three more than
    // counted here.
    const auto before = c.count();
    EXPECT_TRUE (mireltest::within (5000, [&] { return c.count() > before + 2; })) << c.error();
    EXPECT_EQ (mrcam::ds::runningInstance(), first);
}

TEST_F (MirelCameraRegistration, AnInstanceWaitsOutAMomentaryHoldOfTheLock)
{
    // As the program's check does, only longer: the instance tries again and then serves.
    const auto lock = home.getChildFile ("run/mirel-camera.lock");
    // O_CLOEXEC keeps the spawned program from inheriting this descriptor. A flock lock belongs to
    // the open file, so an inherited copy would hold it even after the close below.
    const int fd = ::open (lock.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::flock (fd, LOCK_EX | LOCK_NB), 0);
    const int instance = mireltest::spawn (program, {}, {}, home.getChildFile ("instance.txt"));
    ASSERT_GT (instance, 0);
    children.push_back (instance);
    // Long enough for the instance to start and find the lock taken. Closing the descriptor then
    // frees the lock.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    ::close (fd);
    EXPECT_TRUE (mireltest::within (5000, [&] { return mrcam::ds::runningInstance() == instance; }))
        << home.getChildFile ("instance.txt").loadFileAsString();
    EXPECT_TRUE (alive (instance));
}

TEST_F (MirelCameraRegistration, UnregisterSignalsOnlyTheProcessHoldingTheLock)
{
    // A stale id: a sleeping child of the test named in the lock file, with no lock held, and then
    // with the lock held by another process (the program's check holds it for a moment).
    const int sleeper = mireltest::spawn (juce::File ("/bin/sleep"), { "30" }, {}, home.getChildFile ("sleep.txt"));
    ASSERT_GT (sleeper, 0);
    children.push_back (sleeper);
    const auto lock = home.getChildFile ("run/mirel-camera.lock");
    ASSERT_TRUE (lock.replaceWithText (juce::String (sleeper) + "\n"));

    EXPECT_EQ (run ({ "--unregister" }).code, 0);
    // Opened without O_CREAT, so this also shows that --unregister left the lock file in place. An
    // exclusive flock works on a read-only descriptor too.
    const int fd = ::open (lock.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::flock (fd, LOCK_EX | LOCK_NB), 0);
    // The lock is taken and the file names a living process, but that process is not the holder,
    // so no instance is reported.
    EXPECT_EQ (mrcam::ds::runningInstance(), -1);
    EXPECT_EQ (run ({ "--unregister" }).code, 0);
    ::close (fd);

    // Gives a signal sent by mistake time to take effect before the sleeper is looked at.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    int status = 0;
    // With WNOHANG, 0 means the child has not ended; had it been killed, its id would come back.
    // The alive() test alone could not tell, as a dead child not yet waited for still exists.
    EXPECT_EQ (::waitpid (sleeper, &status, WNOHANG), 0);
    EXPECT_TRUE (alive (sleeper));
}

TEST_F (MirelCameraRegistration, APathWithASpaceIsQuotedAndTheEntrysCommandServes)
{
    startServer();
    const auto spaced = installCopy (home.getChildFile ("Mirel Tools"));
    // Run from the spaced copy instead of program, so the entry must name the file that was
    // actually started.
    const auto r = run ({ "--register" }, spaced);
    ASSERT_EQ (r.code, 0) << r.output;
    const auto exec = execOf (entry());
    EXPECT_EQ (exec, "\"" + spaced.getFullPathName() + "\"");
    const auto command = juce::String (mrcam::lx::desktopEntryProgram (exec.toStdString()));
    EXPECT_EQ (command, spaced.getFullPathName());
    EXPECT_EQ (check().first, State::ready) << check().second;

    // As the session's autostart would: the unquoted command, after the registered service ended.
    endService();
    ASSERT_EQ (mrcam::ds::runningInstance(), -1);
    const int started = mireltest::spawn (juce::File (command), {}, {}, home.getChildFile ("autostart.txt"));
    ASSERT_GT (started, 0);
    children.push_back (started);
    ASSERT_TRUE (mireltest::within (5000, [&] { return mrcam::ds::runningInstance() == started; }));
    auto& c = consume();
    EXPECT_TRUE (mireltest::within (10000, [&] { return c.count() > 0; })) << c.error();
}

TEST (DesktopEntryExec, QuotesWhatTheRulesReserveAndReadsBackAsThePath)
{
    // Two layers of escaping meet here. Inside the quotes a backslash goes before a double quote,
    // dollar sign, backtick or backslash, and then each backslash is doubled for the file. So a
    // quote in the path gets two backslashes in front, and a single backslash becomes four. A
    // percent sign is doubled without needing quotes, while a space, an apostrophe or brackets
    // need the quotes alone.
    const std::pair<std::string, std::string> cases[] = {
        { "/opt/mirel/mirel-camera", "/opt/mirel/mirel-camera" },
        { "/tmp/Mirel Tools/mirel-camera", "\"/tmp/Mirel Tools/mirel-camera\"" },
        { "/tmp/a\"b$c`d/mirel-camera", "\"/tmp/a\\\\\"b\\\\$c\\\\`d/mirel-camera\"" },
        { "/tmp/back\\slash/mirel-camera", "\"/tmp/back\\\\\\\\slash/mirel-camera\"" },
        { "/tmp/100%/mirel-camera", "/tmp/100%%/mirel-camera" },
        { "/tmp/it's (mine)/mirel-camera", "\"/tmp/it's (mine)/mirel-camera\"" },
    };
    for (const auto& [path, exec] : cases)
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (mrcam::ds::desktopEntryExec (path), exec);
        EXPECT_EQ (mrcam::lx::desktopEntryProgram (exec), path);
    }
}
} // namespace
