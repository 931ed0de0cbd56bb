/*
 * Drives LoopbackOutput against fake devices, and in one test a separate camera program against a
 * real V4L2 loopback device read by ffmpeg. FakeVideoDevices supplies the table of device calls,
 * answers from its maps and records what comes in, while the tests poll copies of those records.
 * The fixture gives the frame channel a private folder and publishes flat frames into it. The
 * first luma byte of a written image tells its source: 28 for the card, 16 for a black bar, 60 to
 * 159 for published frames.
 */
#include "BuildPaths.h"
#include "ChildProcesses.h"
#include "PipeWireCameraConsumer.h"
#include "PrivatePipeWireServer.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"
#include "WaitFor.h"

#include "CameraFilter/FrameConvert.h"
#include "CameraFilter/InstanceLock.h"
#include "CameraFilter/LoopbackOutput.h"
#include "CameraFilter/PipeWireCamera.h"
#include "camera/linux/FrameChannel.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>
#include <pipewire/pipewire.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <cstring>
#include <map>

namespace
{
std::int64_t nowNs() { return mireltest::monotonicNanoseconds(); }

// Devices as the seam shows them, and every call made on them.
class FakeVideoDevices
{
public:
    // Answers for one path. With openFails set, opening reports EACCES, as for a device the user
    // may not touch.
    struct Device
    {
        std::string driver, card;
        std::uint32_t caps = 0;
        bool openFails = false;
    };
    // Keeps the time, the size and the first four bytes, not the 4 MB image. In YUYV those bytes
    // are Y0 U Y1 V of the top left pixel pair.
    struct Write
    {
        std::int64_t at = 0;
        std::size_t size = 0;
        std::uint8_t first[4] {};
    };
    struct Calls
    {
        std::vector<unsigned long> requests;
        std::vector<v4l2_format> formats;
        std::vector<v4l2_streamparm> rates;
        std::vector<Write> writes;
        bool closed = false;
    };

    void add (const std::string& path, Device d)
    {
        std::lock_guard<std::mutex> l (lock);
        devices[path] = d;
    }

    // The device goes away: its writes fail with ENODEV, and it cannot be opened again.
    void unplug (const std::string& path)
    {
        std::lock_guard<std::mutex> l (lock);
        gone[path] = true;
    }

    // Returns a copy taken under the lock, so a test can walk it while the output goes on writing.
    // It does not grow afterwards; call again for newer writes. A path never used gives empty
    // records.
    Calls callsOf (const std::string& path) const
    {
        std::lock_guard<std::mutex> l (lock);
        const auto it = calls.find (path);
        return it == calls.end() ? Calls() : it->second;
    }

    // The lambdas capture this, so the fake must outlive every output that holds them. In these
    // tests the fake is a fixture member and the outputs are locals, which are destroyed first.
    mrcam::ds::LoopbackDeviceCalls seam()
    {
        mrcam::ds::LoopbackDeviceCalls s;
        s.listDevices = [this] {
            std::lock_guard<std::mutex> l (lock);
            // This local list hides the member of the same name, which maps descriptors to paths.
            // The map iterates in sorted order, and unplugged devices stay listed: it is opening
            // them that fails.
            std::vector<std::string> paths;
            for (const auto& d : devices)
                paths.push_back (d.first);
            return paths;
        };
        s.open = [this] (const std::string& path) {
            std::lock_guard<std::mutex> l (lock);
            if (devices[path].openFails || gone[path])
            {
                errno = gone[path] ? ENODEV : EACCES;
                return -1;
            }
            // Made-up numbers from 100 up that only this fake understands. They are not reused, so
            // a device opened again gets a new one and its old number still leads to the same
            // path.
            const int fd = nextFd++;
            paths[fd] = path;
            calls[path].closed = false;
            return fd;
        };
        s.ioctl = [this] (int fd, unsigned long request, void* argument) {
            std::lock_guard<std::mutex> l (lock);
            const auto path = paths[fd];
            auto& c = calls[path];
            // Recorded before the unplugged check, so failed requests count too.
            c.requests.push_back (request);
            if (gone[path])
            {
                errno = ENODEV;
                return -1;
            }
            if (request == VIDIOC_QUERYCAP)
            {
                auto* caps = static_cast<v4l2_capability*> (argument);
                const auto& d = devices[path];
                // strncpy fills the rest of each field with zeros, and the names used here are
                // shorter than the fields, so both end in a zero.
                std::strncpy (reinterpret_cast<char*> (caps->driver), d.driver.c_str(), sizeof (caps->driver));
                std::strncpy (reinterpret_cast<char*> (caps->card), d.card.c_str(), sizeof (caps->card));
                // V4L2_CAP_DEVICE_CAPS tells the reader that device_caps is filled in; both fields
                // carry the same abilities.
                caps->capabilities = d.caps | V4L2_CAP_DEVICE_CAPS;
                caps->device_caps = d.caps;
                return 0;
            }
            // The structures belong to the caller, so they are copied now. They go back unchanged
            // with success, as if the driver had accepted exactly what was asked.
            if (request == VIDIOC_S_FMT)
                c.formats.push_back (*static_cast<v4l2_format*> (argument));
            else if (request == VIDIOC_S_PARM)
                c.rates.push_back (*static_cast<v4l2_streamparm*> (argument));
            return 0;
        };
        s.write = [this] (int fd, const void* data, std::size_t size) {
            std::lock_guard<std::mutex> l (lock);
            const auto path = paths[fd];
            if (gone[path])
            {
                errno = ENODEV;
                // The long suffix matters: both returns must have one type for the lambda's return
                // type to be deduced.
                return -1l;
            }
            Write w;
            w.at = nowNs();
            w.size = size;
            // At most four bytes are read, so a shorter write is not overrun and the rest of first
            // stays zero.
            std::memcpy (w.first, data, std::min<std::size_t> (size, 4));
            calls[path].writes.push_back (w);
            return long (size);
        };
        s.close = [this] (int fd) {
            std::lock_guard<std::mutex> l (lock);
            calls[paths[fd]].closed = true;
        };
        return s;
    }

private:
    mutable std::mutex lock;
    std::map<std::string, Device> devices;
    std::map<std::string, bool> gone;
    std::map<int, std::string> paths;
    std::map<std::string, Calls> calls;
    int nextFd = 100;
};

// The one description that should be accepted: loopback driver, exact label and video output.
// openFails keeps its default of false.
const FakeVideoDevices::Device mirelLoopback { "v4l2 loopback", "Mirel Camera", V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING };

// A private runtime folder, so that the channel is this test's alone.
class LoopbackOutputTest : public ::testing::Test
{
protected:
    mireltest::ScopedTempFolder runtime { "mirel-loopback-runtime" };
    // Held by pointer so that a test can end this setting early, as the PipeWire test does. It
    // uses runtime, which must be declared before it.
    std::unique_ptr<mireltest::ScopedEnvironmentVariable> runtimeVariable = std::make_unique<mireltest::ScopedEnvironmentVariable> (
        "XDG_RUNTIME_DIR", runtime.folder.getFullPathName());
    FakeVideoDevices devices;
    mrcam::lx::FrameChannelWriter writer;

    // Every luma byte is the marker and every chroma byte the neutral 128, so without bars any
    // pixel pair of the image identifies the frame. The ASSERT leaves only this helper, not the
    // calling test.
    void publish (int marker, int w, int h)
    {
        std::vector<std::uint8_t> luma (std::size_t (w) * std::size_t (h), std::uint8_t (marker));
        std::vector<std::uint8_t> chroma (luma.size() / 2, 128);
        ASSERT_TRUE (writer.publish (luma.data(), w, chroma.data(), w, w, h, mrcam::lx::frameChannelNow()));
    }

    void openWriter()
    {
        std::string error;
        ASSERT_TRUE (writer.open (&error)) << error;
    }

    // Flat portrait frames of markers 60..159 at 30 a second, until stopped.
    void startPublishing()
    {
        // The channel is opened before the thread starts, and from then on the thread alone
        // publishes through writer until stopPublishing has joined it.
        openWriter();
        publishing = true;
        publisher = std::thread ([this] {
            for (int k = 0; publishing; ++k)
            {
                publish (60 + k % 100, 1080, 1920);
                std::this_thread::sleep_for (std::chrono::milliseconds (33));
            }
        });
    }

    void stopPublishing()
    {
        publishing = false;
        if (publisher.joinable())
            publisher.join();
    }

    // Also runs after a failed ASSERT has left the test body. Without the join, destroying a
    // running std::thread would end the whole test program.
    void TearDown() override { stopPublishing(); }

    std::atomic<bool> publishing { false };
    std::thread publisher;
};

TEST_F (LoopbackOutputTest, OnlyALoopbackLabelledMirelCameraIsSetUpAndWrittenWithTheCardTenTimesASecond)
{
    // Each device but video2 misses in one way: another driver and no output, another label, no
    // output ability, a label that merely starts the same, or a failing open.
    devices.add ("/dev/video0", { "uvcvideo", "Mirel Camera", V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING });
    devices.add ("/dev/video1", { "v4l2 loopback", "Other", V4L2_CAP_VIDEO_OUTPUT });
    devices.add ("/dev/video2", mirelLoopback);
    devices.add ("/dev/video3", { "v4l2 loopback", "Mirel Camera", V4L2_CAP_VIDEO_CAPTURE }); // another writer's now
    devices.add ("/dev/video4", { "v4l2 loopback", "Mirel Camera Two", V4L2_CAP_VIDEO_OUTPUT });
    auto locked = mirelLoopback;
    locked.openFails = true;
    devices.add ("/dev/video5", locked);

    mrcam::ds::LoopbackOutput output (devices.seam());
    output.start();
    // 25 writes are 24 gaps, about 2.4 s at ten a second, which leaves room inside the 5 s limit
    // on a slow machine.
    ASSERT_TRUE (mireltest::within (5000, [&] { return devices.callsOf ("/dev/video2").writes.size() >= 25; }));
    EXPECT_EQ (output.devicesInUse(), std::vector<std::string> { "/dev/video2" });

    for (const char* other : { "/dev/video0", "/dev/video1", "/dev/video3", "/dev/video4", "/dev/video5" })
    {
        SCOPED_TRACE (other);
        const auto c = devices.callsOf (other);
        // A rejected device may be asked for its abilities once and nothing more; video5 fails to
        // open, so it sees no request at all.
        EXPECT_LE (c.requests.size(), 1u);
        for (auto r : c.requests)
            EXPECT_EQ (r, (unsigned long) VIDIOC_QUERYCAP);
        EXPECT_TRUE (c.writes.empty());
        if (! c.requests.empty())
        {
            EXPECT_TRUE (c.closed);
        }
    }

    const auto c = devices.callsOf ("/dev/video2");
    ASSERT_EQ (c.formats.size(), 1u);
    const auto& pix = c.formats[0].fmt.pix;
    EXPECT_EQ (c.formats[0].type, V4L2_BUF_TYPE_VIDEO_OUTPUT);
    EXPECT_EQ (pix.width, 1080u);
    EXPECT_EQ (pix.height, 1920u);
    EXPECT_EQ (pix.pixelformat, (std::uint32_t) V4L2_PIX_FMT_YUYV);
    // YUYV takes two bytes a pixel: 1080 * 2 = 2160 a row, and 2160 * 1920 = 4147200 an image.
    EXPECT_EQ (pix.bytesperline, 2160u);
    EXPECT_EQ (pix.sizeimage, 4147200u);
    EXPECT_EQ (pix.field, (std::uint32_t) V4L2_FIELD_NONE);
    EXPECT_EQ (pix.colorspace, (std::uint32_t) V4L2_COLORSPACE_REC709);
    EXPECT_EQ (pix.ycbcr_enc, (std::uint32_t) V4L2_YCBCR_ENC_709);
    EXPECT_EQ (pix.quantization, (std::uint32_t) V4L2_QUANTIZATION_LIM_RANGE);
    ASSERT_EQ (c.rates.size(), 1u);
    EXPECT_EQ (c.rates[0].type, V4L2_BUF_TYPE_VIDEO_OUTPUT);
    EXPECT_EQ (c.rates[0].parm.output.timeperframe.numerator, 1u);
    EXPECT_EQ (c.rates[0].parm.output.timeperframe.denominator, 30u);

    // Without a writer: the card (Y 28, U 132, V 127 at the corner), whole images, 10 a second.
    const auto& writes = c.writes;
    for (const auto& w : writes)
    {
        EXPECT_EQ (w.size, 4147200u);
        EXPECT_EQ (w.first[0], 28);
        EXPECT_EQ (w.first[1], 132);
        EXPECT_EQ (w.first[3], 127);
    }
    // Counts gaps between writes. For 25 writes over 2.4 s, 24 must be at most 25 and at least 12:
    // the upper bound is tight to catch writing too fast, the lower one loose for busy machines.
    const double seconds = double (writes.back().at - writes.front().at) / 1e9;
    EXPECT_LE (double (writes.size() - 1), 10.0 * seconds + 1.0) << writes.size() << " in " << seconds << " s";
    EXPECT_GE (double (writes.size() - 1), 5.0 * seconds) << writes.size() << " in " << seconds << " s";

    output.stop();
    // Asks the fake again, because c was copied while the device was still open.
    EXPECT_TRUE (devices.callsOf ("/dev/video2").closed);
    EXPECT_TRUE (output.devicesInUse().empty());
}

TEST_F (LoopbackOutputTest, TheOrientationSentWhenTheOutputStartsIsItsMode)
{
    openWriter();
    // Published before start, so that the output finds a landscape frame when it picks the mode.
    publish (90, 1920, 1080);
    devices.add ("/dev/video7", mirelLoopback);
    mrcam::ds::LoopbackOutput output (devices.seam());
    output.start();
    ASSERT_TRUE (mireltest::within (5000, [&] { return ! devices.callsOf ("/dev/video7").writes.empty(); }));
    const auto c = devices.callsOf ("/dev/video7");
    ASSERT_EQ (c.formats.size(), 1u);
    EXPECT_EQ (c.formats[0].fmt.pix.width, 1920u);
    EXPECT_EQ (c.formats[0].fmt.pix.height, 1080u);
    EXPECT_EQ (c.formats[0].fmt.pix.bytesperline, 3840u);
    // 3840 * 1080 is the same 4147200 bytes as a portrait image, so only the format shows the
    // orientation.
    EXPECT_EQ (c.writes[0].size, 4147200u);

    // A portrait frame later keeps the landscape mode, pillarboxed: black (Y 16, U 128) at the left.
    const auto before = c.writes.size();
    publish (90, 1080, 1920);
    // The fitted picture is 608 wide and starts at column 656, so the corner lies in a bar. Luma
    // 16 there cannot come from the card (28) or from either frame (90). Writes up to before are
    // skipped, as they precede the portrait frame.
    const auto pillarboxed = [&] {
        const auto writes = devices.callsOf ("/dev/video7").writes;
        for (auto i = before; i < writes.size(); ++i)
            if (writes[i].first[0] == 16 && writes[i].first[1] == 128 && writes[i].size == 4147200u)
                return true;
        return false;
    };
    EXPECT_TRUE (mireltest::within (5000, pillarboxed));
    // Still one format request: the device was not set up again for the portrait frame.
    EXPECT_EQ (devices.callsOf ("/dev/video7").formats.size(), 1u);
}

TEST_F (LoopbackOutputTest, TheWritersFramesAreWrittenAndAnUnpluggedDeviceEndsOnlyItsOwnRun)
{
    if (! mireltest::PrivatePipeWireServer::isInstalled())
        GTEST_SKIP() << "PipeWire is not installed";
    mireltest::PrivatePipeWireServer server;
    juce::String error;
    ASSERT_TRUE (server.start (error)) << error;
    const auto dir = server.folder().getFullPathName();
    // The fixture's setting ends before the server's folder becomes the runtime folder. The writer
    // is opened only later, in startPublishing, so its channel belongs to the new folder.
    runtimeVariable.reset();
    mireltest::ScopedEnvironmentVariable runtimeDir ("XDG_RUNTIME_DIR", dir), pipewireDir ("PIPEWIRE_RUNTIME_DIR", dir);

    // The library has to be initialised before any other PipeWire call, hence ahead of the camera
    // and the consumer.
    pw_init (nullptr, nullptr);
    {
        mrcam::ds::PipeWireCamera camera;
        ASSERT_TRUE (camera.start());
        devices.add ("/dev/video2", mirelLoopback);
        mrcam::ds::LoopbackOutput output (devices.seam());
        output.start();
        mireltest::PipeWireCameraConsumer consumer ("video/x-raw,format=NV12,width=1080,height=1920");
        ASSERT_TRUE (consumer.start (error)) << error;
        // The consumer already receives images here although nothing has been published yet.
        ASSERT_TRUE (mireltest::within (10000, [&] { return consumer.count() > 0; })) << consumer.error();

        startPublishing();
        const auto frameWritten = [&] {
            for (const auto& w : devices.callsOf ("/dev/video2").writes)
                if (w.first[0] >= 60 && w.first[0] < 160 && w.first[1] == 128 && w.first[2] == w.first[0])
                    return true;
            return false;
        };
        EXPECT_TRUE (mireltest::within (5000, frameWritten));

        devices.unplug ("/dev/video2");
        // The run ends at its next write; under the sanitizers on a busy machine a frame's
        // conversion and write can take seconds.
        EXPECT_TRUE (mireltest::within (10000, [&] { return output.devicesInUse().empty(); }));
        // Counted after the loopback run has ended, so more than ten further images show that the
        // PipeWire camera carries on without it.
        const auto before = consumer.count();
        EXPECT_TRUE (mireltest::within (5000, [&] { return consumer.count() > before + 10; })) << consumer.error();
        stopPublishing();
        // Consumers stop before what feeds them, and the block ends with the camera gone before
        // the writer closes.
        consumer.stop();
        output.stop();
        camera.stop();
    }
    writer.close();
}
// The first loopback device labelled "Mirel Camera" that offers video output; empty when none.
std::string realMirelLoopback()
{
    auto calls = mrcam::ds::systemLoopbackCalls();
    for (const auto& path : calls.listDevices())
    {
        // Asks the system directly, read-only and without blocking. O_CLOEXEC keeps the descriptor
        // out of child processes, and it is closed before the answer is judged.
        const int fd = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability caps {};
        const bool ok = ::ioctl (fd, VIDIOC_QUERYCAP, &caps) == 0;
        ::close (fd);
        if (ok && mrcam::ds::isMirelLoopback (caps))
            return path;
    }
    return {};
}

// Needs a real device and skips without one. The camera program runs as a child process, and the
// image bytes are those ffmpeg stored in a file.
TEST_F (LoopbackOutputTest, OnARealLoopbackDeviceFfmpegReadsTheCardThenTheWritersFrames)
{
    const auto device = realMirelLoopback();
    if (device.empty())
        GTEST_SKIP() << "no V4L2 loopback device \"Mirel Camera\": sudo modprobe v4l2loopback devices=1 "
                        "card_label=\"Mirel Camera\" exclusive_caps=1";
    const auto program = juce::File (MIREL_STANDALONE_PATH).getSiblingFile ("mirel-camera");
    const int camera = mireltest::spawn (program, {}, { "PIPEWIRE_RUNTIME_DIR=" + runtime.folder.getFullPathName() },
                                         runtime.folder.getChildFile ("camera.txt"));
    ASSERT_GT (camera, 0);
    constexpr std::size_t frameBytes = 1080 * 1920 * 2;

    // 30 frames through ffmpeg's own V4L2 reader: their size and the first byte of each.
    const auto read = [&] (const char* name) {
        const auto out = runtime.folder.getChildFile (name);
        const int ffmpeg = mireltest::spawn (juce::File ("/usr/bin/ffmpeg"),
                                             { "-nostdin", "-loglevel", "error", "-f", "v4l2", "-i", juce::String (device),
                                               "-frames:v", "30", "-f", "rawvideo", "-pix_fmt", "yuyv422", "-y",
                                               out.getFullPathName() },
                                             {}, runtime.folder.getChildFile ("ffmpeg.txt"));
        int code = -1;
        // EXPECT is used because ASSERT works only in functions returning void. The check of
        // ffmpeg > 0 comes first, so a failed spawn is not waited for.
        EXPECT_TRUE (ffmpeg > 0 && mireltest::waitFor (ffmpeg, 20000, &code));
        EXPECT_EQ (code, 0) << runtime.folder.getChildFile ("ffmpeg.txt").loadFileAsString();
        juce::MemoryBlock bytes;
        out.loadFileAsData (bytes);
        return bytes;
    };
    ASSERT_TRUE (mireltest::within (10000, [&] { return mrcam::ds::runningInstance() == camera; }));
    // With exclusive_caps=1 the device turns into a capture device once its writer writes.
    mireltest::within (10000, [] { return realMirelLoopback().empty(); });

    const auto cards = read ("cards.yuv");
    ASSERT_EQ (cards.getSize(), 30 * frameBytes);
    const auto* c = static_cast<const std::uint8_t*> (cards.getData());
    for (std::size_t f = 0; f < 30; ++f)
    {
        EXPECT_EQ (c[f * frameBytes], 28);                     // top left
        // The last four bytes are the final pixel pair, so this is its first luma; the right value
        // shows the frame is whole and aligned.
        EXPECT_EQ (c[f * frameBytes + frameBytes - 4], 28);    // bottom right
    }

    startPublishing();
    const auto frames = read ("frames.yuv");
    stopPublishing();
    // Ends the child before the size assertion, which could otherwise leave the test with it still
    // running.
    mireltest::terminate (camera);
    ASSERT_EQ (frames.getSize(), 30 * frameBytes);
    const auto* p = static_cast<const std::uint8_t*> (frames.getData());
    int fromWriter = 0;
    for (std::size_t f = 0; f < 30; ++f)
        fromWriter += p[f * frameBytes] >= 60 && p[f * frameBytes] < 160 && p[f * frameBytes + 1] == 128;
    // Up to ten of the 30 frames may come from elsewhere, such as cards shown before the first
    // published frame gets through.
    EXPECT_GE (fromWriter, 20);
}
} // namespace
