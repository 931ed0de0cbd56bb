/*
 * End-to-end tests that start the mirel-camera program against a private PipeWire server and read
 * its video back through real consumers. Frames go in through a FrameChannelWriter, pass through
 * the camera process, and come out as ConsumedBuffers that an inspector callback has already
 * reduced to a few numbers. Each drawn frame carries a marker derived from its sequence number, so
 * a received buffer can be traced to the frame published and its publish time. While no recent
 * frame exists the camera sends a fixed picture, the card, which the tests recognise by its corner
 * pixel. The fixture points the environment at the server's folder before anything else starts,
 * and it stops the publishing thread before the writer closes.
 */
#include "BuildPaths.h"
#include "ChildProcesses.h"
#include "PipeWireCameraConsumer.h"
#include "PrivatePipeWireServer.h"
#include "ScopedEnvironmentVariable.h"
#include "WaitFor.h"

#include "CameraFilter/FrameConvert.h"
#include "camera/linux/FrameChannel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
using mireltest::ConsumedBuffer;
using mireltest::PipeWireCameraConsumer;

// Sequence numbers this far apart share a marker: k = 1 and k = 191 both give 41. A test that maps
// a marker back to one frame must therefore publish fewer frames than this.
constexpr int markerPeriod = 190;

// The frame of sequence k: every row starts with 8 luma bytes of its marker (k's), with neutral
// chroma under them; a pattern after them. Never black.
int markerOf (std::int64_t k) { return 40 + int (k % markerPeriod); }

// Fills an NV12 picture without row padding: a full luma plane, then interleaved chroma at half
// the height. The dimensions must be even. Luma stays within 40 to 229 and the pattern depends on
// k, so neighbouring frames differ over the whole picture and not just in the marker.
void drawFrame (std::vector<std::uint8_t>& luma, std::vector<std::uint8_t>& chroma, int w, int h, std::int64_t k)
{
    luma.resize (std::size_t (w) * std::size_t (h));
    chroma.resize (luma.size() / 2);
    const auto marker = std::uint8_t (markerOf (k));
    for (int y = 0; y < h; ++y)
    {
        auto* row = luma.data() + std::size_t (y) * std::size_t (w);
        for (int x = 0; x < w; ++x)
            row[x] = x < 8 ? marker : std::uint8_t (40 + (x + 3 * y + 7 * int (k)) % 180);
    }
    for (int y = 0; y < h / 2; ++y)
    {
        auto* row = chroma.data() + std::size_t (y) * std::size_t (w);
        // One chroma row is as wide in bytes as a luma row, so its first 8 bytes are four U/V
        // pairs and cover exactly the 8 marker pixels. The neutral value 128 keeps the marker grey
        // after conversion to BGRx.
        for (int x = 0; x < w; ++x)
            row[x] = x < 8 ? 128 : std::uint8_t (100 + (x + y + int (k)) % 56);
    }
}

// Folds the bytes in order, so a moved byte changes the result as well as an altered one. Expected
// and received buffers both go through this function, so only equality of two results has a
// meaning. It lets a test compare buffers of several megabytes without keeping them.
std::uint64_t hashOf (const std::uint8_t* data, std::size_t size)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// What the consumer's mode makes of a published frame.
std::vector<std::uint8_t> expectedBuffer (const std::vector<std::uint8_t>& luma, const std::vector<std::uint8_t>& chroma,
                                          int w, int h, mrcam::ds::PixelFormat format)
{
    // The size is that of the whole image in the target format, for instance 1080 * 1920 * 3 / 2 =
    // 3110400 bytes for NV12. The picture keeps its width and height, so this does not model
    // letterboxing.
    std::vector<std::uint8_t> out (mrcam::ds::imageBytesOf (format, w, h));
    const int stride = mrcam::ds::strideOf (format, w);
    if (format == mrcam::ds::PixelFormat::nv12)
        mrcam::ds::copyNv12 (luma.data(), chroma.data(), w, h, out.data(), stride);
    else if (format == mrcam::ds::PixelFormat::yuy2)
        mrcam::ds::nv12ToYuy2 (luma.data(), chroma.data(), w, h, out.data(), stride);
    else
        mrcam::ds::nv12ToRgb32 (luma.data(), chroma.data(), w, h, out.data(), stride);
    return out;
}

// The consumer's reading of a buffer: values[0] = whether every row's marker agrees with row 0's,
// values[1..4] the first four bytes, values[5..6] the two chroma bytes at the start of NV12's UV
// plane; mark = row 0's first byte; values[7] = the hash of the whole buffer; values[8], values[9]
// = black pixels from the left and from the right on the middle row (BGRx).
mireltest::PipeWireCameraConsumer::Inspector inspector (mrcam::ds::PixelFormat format, int w, int h)
{
    // Format and size are captured by value because the callback outlives this call: the consumer
    // keeps it and runs it on its buffers.
    return [format, w, h] (const std::uint8_t* data, std::size_t size, ConsumedBuffer& b) {
        const int stride = mrcam::ds::strideOf (format, w);
        // A buffer that is too short is left without values, so the reads below stay inside the
        // data. isCard then answers false for it, and the tests that check the number of values
        // fail.
        if (size < mrcam::ds::imageBytesOf (format, w, h))
            return;
        // Comparing the first byte of each row is enough to find a picture put together from two
        // frames, since the marker stands at the start of every row.
        bool agree = true;
        for (int y = 1; y < h && agree; ++y)
            agree = data[std::size_t (y) * std::size_t (stride)] == data[0];
        b.mark = data[0];
        // The hash is stored as a signed 64-bit number to fit the list; a reader must cast it back
        // to unsigned before comparing.
        b.values = { agree ? 1 : 0, data[0], data[1], data[2], data[3], 0, 0, std::int64_t (hashOf (data, size)), 0, 0 };
        if (format == mrcam::ds::PixelFormat::nv12)
        {
            // The UV plane begins right after h luma rows, at stride * h: 1080 * 1920 = 2073600
            // for portrait.
            b.values[5] = data[std::size_t (stride) * std::size_t (h)];
            b.values[6] = data[std::size_t (stride) * std::size_t (h) + 1];
        }
        if (format == mrcam::ds::PixelFormat::rgb32)
        {
            // The middle row crosses the side bars of a letterboxed portrait picture. Both scans
            // stop at the first pixel that isn't black, and a wholly black row gives w for both
            // counts.
            const auto* row = data + std::size_t (stride) * std::size_t (h / 2);
            auto black = [&] (int x) { return row[4 * x] == 0 && row[4 * x + 1] == 0 && row[4 * x + 2] == 0; };
            int left = 0, right = 0;
            while (left < w && black (left))
                ++left;
            while (right < w && black (w - 1 - right))
                ++right;
            b.values[8] = left;
            b.values[9] = right;
        }
    };
}

// The luma marker as the consumer's format shows it: BGRx turns grey luma into B = G = R.
int shownMarker (mrcam::ds::PixelFormat format, std::int64_t k)
{
    const int y = markerOf (k);
    if (format != mrcam::ds::PixelFormat::rgb32)
        return y;
    // Luma 40 becomes (298 * 24 + 128) >> 8 = 28 and luma 229 becomes 248. The factor is above 1,
    // so different markers stay different, and a shown marker can be turned back into its k.
    return std::clamp ((298 * (y - 16) + 128) >> 8, 0, 255);
}

// The name is BGRx for rgb32 because the bytes lie in memory as blue, green, red and one filler
// byte.
const char* gstFormat (mrcam::ds::PixelFormat f)
{
    return f == mrcam::ds::PixelFormat::nv12 ? "NV12" : f == mrcam::ds::PixelFormat::yuy2 ? "YUY2" : "BGRx";
}

// Leaves the frame rate out, so the caps fix only the format and the size.
juce::String capsOf (mrcam::ds::PixelFormat f, int w, int h)
{
    return juce::String ("video/x-raw,format=") + gstFormat (f) + ",width=" + juce::String (w) + ",height=" + juce::String (h);
}

// A private PipeWire with mirel-camera started on it; the frame channel of the same runtime folder.
class MirelCameraNode : public ::testing::Test
{
protected:
    // The variables are set only once the server runs, since its folder is what they name. They
    // change this process's environment, so tests open the writer and the consumers after this
    // point.
    void SetUp() override
    {
        if (! mireltest::PrivatePipeWireServer::isInstalled())
            GTEST_SKIP() << "PipeWire is not installed";
        juce::String error;
        ASSERT_TRUE (server.start (error)) << error;
        const auto dir = server.folder().getFullPathName();
        runtimeVariable = std::make_unique<mireltest::ScopedEnvironmentVariable> ("XDG_RUNTIME_DIR", dir);
        pipewireVariable = std::make_unique<mireltest::ScopedEnvironmentVariable> ("PIPEWIRE_RUNTIME_DIR", dir);
    }

    // GoogleTest runs this after a skipped or failed SetUp too, so each step has to cope with
    // something that was never started. The publishing thread goes first because it uses the
    // writer. Consumers are released while the camera still runs, and the logs are read while the
    // server's folder still exists.
    void TearDown() override
    {
        stopPublishing();
        consumers.clear();
        if (cameraPid > 0)
            mireltest::terminate (cameraPid);
        writer.close();
        if (HasFailure() && server.isRunning())
            std::cerr << cameraLog().getLastCharacters (3000) << "\n" << server.log() << "\n";
    }

    static juce::File cameraProgram() { return juce::File (MIREL_STANDALONE_PATH).getSiblingFile ("mirel-camera"); }
    juce::String cameraLog() const { return server.folder().getChildFile ("mirel-camera.log").loadFileAsString(); }

    // Returns once the node is visible to pw-dump, so a test can connect at once. A failed ASSERT
    // here leaves only this helper, and the test body carries on.
    void startCamera (const juce::StringArray& extraEnv = {})
    {
        ASSERT_TRUE (cameraProgram().existsAsFile()) << cameraProgram().getFullPathName();
        cameraPid = mireltest::spawn (cameraProgram(), {}, extraEnv, server.folder().getChildFile ("mirel-camera.log"));
        ASSERT_GT (cameraPid, 0);
        ASSERT_TRUE (mireltest::within (10000, [this] { return ! node().is_null(); })) << cameraLog();
    }

    // The camera's node as pw-dump shows it; null when it is not there.
    nlohmann::json node() const
    {
        // Each call starts a pw-dump process and gives it a file of its own, which is why a const
        // method needs the mutable counter.
        const auto out = server.folder().getChildFile ("pw-dump-" + juce::String (++dumps) + ".json");
        const auto program = juce::File ("/usr/bin/pw-dump");
        const int pid = mireltest::spawn (program, {}, {}, out);
        int code = -1;
        // Null also stands for a dump that could not start, timed out or failed, so a caller
        // cannot tell that from a missing node.
        if (pid <= 0 || ! mireltest::waitFor (pid, 10000, &code) || code != 0)
            return {};
        const auto text = out.loadFileAsString().toStdString();
        out.deleteFile();
        // Exceptions are turned off for parsing: text that isn't JSON gives a discarded value,
        // which the array check below turns into null.
        const auto all = nlohmann::json::parse (text, nullptr, false);
        if (! all.is_array())
            return {};
        for (const auto& o : all)
            if (o.value ("type", "") == "PipeWire:Interface:Node" && o.contains ("info")
                && o["info"].value ("props", nlohmann::json::object()).value ("node.name", "") == "mirel-camera")
                return o;
        return {};
    }

    // "NV12 1080x1920" for each EnumFormat in order.
    juce::StringArray offer() const
    {
        juce::StringArray list;
        const auto n = node();
        // The list is then empty, and JUCE returns an empty string for an index out of range. A
        // comparison such as offer()[0] == "..." simply fails while the node is gone.
        if (n.is_null())
            return list;
        for (const auto& f : n["info"]["params"].value ("EnumFormat", nlohmann::json::array()))
            list.add (juce::String (f.value ("format", "?")) + " " + juce::String (int (f["size"].value ("width", 0))) + "x"
                      + juce::String (int (f["size"].value ("height", 0))));
        return list;
    }

    // Reports the reason for a failure itself and also returns the outcome, so a test can wrap the
    // call in ASSERT_TRUE and end there.
    bool openWriter()
    {
        std::string error;
        const bool ok = writer.open (&error);
        EXPECT_TRUE (ok) << error;
        return ok;
    }

    // Publishes frame k; its publish time is kept.
    void publish (std::int64_t k, int w = 1080, int h = 1920)
    {
        drawFrame (luma, chroma, w, h, k);
        // The time is taken after drawing, so measured delays leave out the cost of making the
        // picture. The same value goes to the camera as the frame's stamp.
        const auto now = mrcam::lx::frameChannelNow();
        ASSERT_TRUE (writer.publish (luma.data(), w, chroma.data(), w, w, h, now));
        // The lock covers just the map, which the test thread reads while frames are being
        // published. The luma and chroma members have no lock, so only one thread may publish at a
        // time.
        std::lock_guard<std::mutex> l (publishedLock);
        publishedAt[markerOf (k)] = now;
    }

    // Frames k = 1, 2, ... every periodMs on a thread until stopped (or after the last one).
    void startPublishing (int periodMs, int w = 1080, int h = 1920, std::int64_t last = 1ll << 62)
    {
        // Set before the thread exists, or its loop could see false and end without a frame. Any
        // earlier thread must have been joined by stopPublishing, because assigning to a joinable
        // std::thread terminates the program.
        publishing = true;
        publisher = std::thread ([=] {
            auto next = std::chrono::steady_clock::now();
            for (std::int64_t k = 1; publishing && k <= last; ++k)
            {
                publish (k, w, h);
                // Deadlines are added up from the start and not from the end of each publish, so
                // drawing time does not slow the average rate. After a late frame the next ones
                // follow without a pause until the schedule is met again.
                next += std::chrono::microseconds (periodMs * 1000);
                std::this_thread::sleep_until (next);
            }
            // Lets publishingNow() report that the last frame is out. The finished thread still
            // has to be joined.
            publishing = false;
        });
    }

    bool publishingNow() const { return publishing.load(); }

    // May be called more than once or without a publisher. After it returns no publish is under
    // way, so the test thread may use the writer and the picture buffers itself.
    void stopPublishing()
    {
        publishing = false;
        if (publisher.joinable())
            publisher.join();
    }

    // Gives 0 for a marker that was not published. When a marker has been used twice, the later
    // frame's time is returned.
    std::int64_t publishTimeOf (int marker)
    {
        std::lock_guard<std::mutex> l (publishedLock);
        const auto it = publishedAt.find (marker);
        return it == publishedAt.end() ? 0 : it->second;
    }

    // The reference stays valid when more consumers are added, since the vector holds pointers,
    // and ends with consumers.clear(). A failed start is recorded but still returns the consumer,
    // so tests go on to wait for buffers with a time limit.
    PipeWireCameraConsumer& consume (const juce::String& caps, PipeWireCameraConsumer::Inspector inspect = {})
    {
        consumers.push_back (std::make_unique<PipeWireCameraConsumer> (caps, "mirel-camera", std::move (inspect)));
        juce::String error;
        EXPECT_TRUE (consumers.back()->start (error)) << error;
        return *consumers.back();
    }

    // Looks at the top left pixel only. A drawn frame cannot pass for the card: its first luma is
    // at least 40 where the card has 28, and in BGRx its marker is grey while the card's three
    // colours differ.
    static bool isCard (const ConsumedBuffer& b, mrcam::ds::PixelFormat f)
    {
        if (b.values.size() < 7)
            return false;
        if (f == mrcam::ds::PixelFormat::rgb32)
            return b.values[1] == 22 && b.values[2] == 14 && b.values[3] == 10 && b.values[4] == 255;
        if (f == mrcam::ds::PixelFormat::nv12)
            return b.values[1] == 28 && b.values[5] == 132 && b.values[6] == 127;
        // YUY2 stores Y, U, Y, V, so U is the second byte and V the fourth.
        return b.values[1] == 28 && b.values[2] == 132 && b.values[4] == 127;
    }

    // Declared first and so destroyed last: the variables are restored and the consumers released
    // before the server goes.
    mireltest::PrivatePipeWireServer server;
    std::unique_ptr<mireltest::ScopedEnvironmentVariable> runtimeVariable, pipewireVariable;
    // -1 means there is no process for TearDown to end.
    int cameraPid = -1;
    mutable int dumps = 0;
    mrcam::lx::FrameChannelWriter writer;
    std::vector<std::uint8_t> luma, chroma;
    std::vector<std::unique_ptr<PipeWireCameraConsumer>> consumers;
    std::atomic<bool> publishing { false };
    std::thread publisher;
    std::mutex publishedLock;
    std::map<int, std::int64_t> publishedAt;
};

TEST_F (MirelCameraNode, IsListedAsACameraWithItsSixModesAndLeavesOnSigterm)
{
    startCamera();
    const auto props = node()["info"]["props"];
    EXPECT_EQ (props.value ("media.class", ""), "Video/Source");
    EXPECT_EQ (props.value ("node.description", ""), "Mirel Camera");
    EXPECT_EQ (props.value ("media.role", ""), "Camera");
    EXPECT_EQ (offer(), juce::StringArray ({ "NV12 1080x1920", "NV12 1920x1080", "YUY2 1080x1920", "YUY2 1920x1080",
                                             "BGRx 1080x1920", "BGRx 1920x1080" }));

    ::kill (cameraPid, SIGTERM);
    int code = -1;
    EXPECT_TRUE (mireltest::waitFor (cameraPid, 1000, &code));
    EXPECT_EQ (code, 0);
    // The process has been waited for, so its number may already belong to another one; TearDown
    // must not signal it.
    cameraPid = -1;
    EXPECT_TRUE (mireltest::within (5000, [this] { return node().is_null(); }));
}

TEST_F (MirelCameraNode, TheOfferPutsTheProgramsOrientationFirst)
{
    ASSERT_TRUE (openWriter());
    // Published before the camera starts, so a landscape frame is already in the channel when the
    // camera first looks at it.
    publish (1, 1920, 1080);
    startCamera();
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    {
        // These caps leave format and size open, so the negotiated mode shows which entry of the
        // offer wins.
        auto& c = consume ("video/x-raw");
        ASSERT_TRUE (mireltest::within (10000, [&] { return c.count() > 0; })) << c.error();
        EXPECT_TRUE (c.negotiatedCaps().contains ("format=(string)NV12")) << c.negotiatedCaps();
        EXPECT_TRUE (c.negotiatedCaps().contains ("width=(int)1920, height=(int)1080")) << c.negotiatedCaps();
    }
    consumers.clear();
    publish (2, 1080, 1920);
    EXPECT_TRUE (mireltest::within (1500 + 1000, [this] { return offer()[0] == "NV12 1080x1920"; })) << offer().joinIntoString (", ");
    EXPECT_EQ (offer()[1], "NV12 1920x1080");
}

struct ModeCase
{
    mrcam::ds::PixelFormat format;
    int width, height;
    std::size_t bytes;
    int stride;
};

TEST_F (MirelCameraNode, EveryModeGivesBuffersOfItsSizeAndWithoutAWriterTheCard)
{
    using F = mrcam::ds::PixelFormat;
    // The rows have no padding: YUY2 takes 2 bytes a pixel (1080 * 2 = 2160 a row) and BGRx takes
    // 4 (1080 * 4 = 4320).
    const ModeCase cases[] = {
        { F::nv12, 1080, 1920, 3110400, 1080 },  { F::nv12, 1920, 1080, 3110400, 1920 },
        { F::yuy2, 1080, 1920, 4147200, 2160 },  { F::yuy2, 1920, 1080, 4147200, 3840 },
        { F::rgb32, 1080, 1920, 8294400, 4320 }, { F::rgb32, 1920, 1080, 8294400, 7680 },
    };
    startCamera();
    for (const auto& m : cases)
    {
        SCOPED_TRACE (capsOf (m.format, m.width, m.height).toStdString());
        auto& c = consume (capsOf (m.format, m.width, m.height), inspector (m.format, m.width, m.height));
        ASSERT_TRUE (mireltest::within (10000, [&] { return c.count() >= 2; })) << c.error();
        const auto b = c.buffers();
        EXPECT_EQ (b[0].size, m.bytes);
        // A stride of 0 means the buffer came without one, and there is nothing to compare.
        if (b[0].stride != 0)
        {
            EXPECT_EQ (b[0].stride, m.stride);
        }
        EXPECT_TRUE (isCard (b[0], m.format)) << b[0].values[1] << " " << b[0].values[2] << " " << b[0].values[3];
        EXPECT_TRUE (b[0].discont);
        consumers.clear();
    }
}

TEST_F (MirelCameraNode, WithoutAWriterCardsComeTenTimesASecondAtMost)
{
    startCamera();
    auto& c = consume (capsOf (mrcam::ds::PixelFormat::nv12, 1080, 1920), inspector (mrcam::ds::PixelFormat::nv12, 1080, 1920));
    ASSERT_TRUE (mireltest::within (10000, [&] { return c.count() > 0; })) << c.error();
    const auto first = c.buffers()[0].arrival;
    // Longer than the 3 s window counted below, so the window is complete when the buffers are
    // read.
    std::this_thread::sleep_for (std::chrono::milliseconds (3300));
    int cards = 0;
    for (const auto& b : c.buffers())
        if (b.arrival >= first && b.arrival < first + 3000000000ll)
        {
            EXPECT_TRUE (isCard (b, mrcam::ds::PixelFormat::nv12));
            ++cards;
        }
    // Ten a second puts cards at 0, 100, ... 2900 ms, which is 30 in the window. The upper limit
    // allows one more for jitter, and the lower one accepts 8 a second on a busy machine.
    EXPECT_GE (cards, 24);
    EXPECT_LE (cards, 31);
}

TEST_F (MirelCameraNode, AWriterAtThirtyFramesASecondIsDeliveredFrameForFrameInEveryFormat)
{
    using F = mrcam::ds::PixelFormat;
    startCamera();
    ASSERT_TRUE (openWriter());
    for (auto format : { F::nv12, F::yuy2, F::rgb32 })
    {
        SCOPED_TRACE (gstFormat (format));
        // Needs no lock here because no publisher is running: the previous round joined its
        // thread.
        publishedAt.clear();
        auto& c = consume (capsOf (format, 1080, 1920), inspector (format, 1080, 1920));
        ASSERT_TRUE (mireltest::within (10000, [&] { return c.count() > 0; })) << c.error();
        const auto cards = c.count();
        // Each marker once: a loaded machine's consumer may drop buffers, never the camera.
        startPublishing (33, 1080, 1920, markerPeriod - 1);
        // 75 buffers take about 2.5 s. The second condition ends the wait when all 189 frames are
        // out, after about 6.2 s, so a consumer that dropped many is judged by the checks below.
        ASSERT_TRUE (mireltest::within (10000, [&] { return c.count() >= cards + 75 || ! publishingNow(); })) << c.error();
        stopPublishing();
        const auto all = c.buffers();

        // From the first channel frame on, every buffer is one, byte for byte; marks decode to k.
        std::map<int, std::uint64_t> expected;
        for (std::int64_t k = 1; k < markerPeriod; ++k)
        {
            std::vector<std::uint8_t> l, ch;
            drawFrame (l, ch, 1080, 1920, k);
            const auto e = expectedBuffer (l, ch, 1080, 1920, format);
            expected[shownMarker (format, k)] = hashOf (e.data(), e.size());
        }
        std::size_t firstFrame = 0;
        // Cards sent before the first frame are expected and skipped. A later one fails, because
        // the card's first byte is not among the expected marks.
        while (firstFrame < all.size() && isCard (all[firstFrame], format))
            ++firstFrame;
        ASSERT_LT (firstFrame + 60, all.size());
        std::vector<std::int64_t> delays;
        for (std::size_t i = firstFrame; i < all.size(); ++i)
        {
            const auto& b = all[i];
            ASSERT_EQ (b.values.size(), 10u);
            ASSERT_TRUE (expected.count (int (b.mark))) << i << " mark " << b.mark;
            EXPECT_EQ (std::uint64_t (b.values[7]), expected[int (b.mark)]) << i;
            // Turns the mark back into k by trying each one, since in BGRx the shown value is not
            // the luma marker under which the publish time is stored.
            for (int k = 1; k < markerPeriod; ++k)
                if (shownMarker (format, k) == int (b.mark))
                    if (const auto t = publishTimeOf (markerOf (k)); t != 0)
                    {
                        delays.push_back (b.arrival - t);
                        break;
                    }
        }
        ASSERT_FALSE (delays.empty());
        std::sort (delays.begin(), delays.end());
        // The limit is one frame period. The median is used so that a few buffers held up by the
        // scheduler do not decide the result.
        EXPECT_LT (delays[delays.size() / 2], 33000000) << "median delay in ns";

        // Strictly increasing stamps; the camera's buffers (its sequence numbers, whichever the
        // consumer kept) about 33.3 ms apart on average over 60 of them.
        for (std::size_t i = 1; i < all.size(); ++i)
            EXPECT_GT (all[i].pts, all[i - 1].pts) << i;
        std::size_t last = firstFrame;
        // Finds the first buffer at least 60 sequence numbers on. Dividing by the difference in
        // offsets, not by the number of buffers, keeps the spacing right when some were dropped:
        // 1998000000 ns over 60 is 33.3 ms.
        while (last + 1 < all.size() && all[last].offset < all[firstFrame].offset + 60)
            ++last;
        ASSERT_GE (all[last].offset, all[firstFrame].offset + 60);
        const double spacing = double (all[last].pts - all[firstFrame].pts)
                               / double (all[last].offset - all[firstFrame].offset) / 1e6;
        EXPECT_NEAR (spacing, 33.3, 5.0);
        consumers.clear();
    }
}

struct HistoryCase
{
    const char* name;
    int publishedBeforeMs;
    bool firstIsTheFrame;
};

TEST_F (MirelCameraNode, AFrameOfTheLastSecondIsShownFirstAnOlderOneNot)
{
    const HistoryCase cases[] = { { "0.5 s before", 500, true }, { "2 s before", 2000, false } };
    startCamera();
    ASSERT_TRUE (openWriter());
    std::int64_t k = 10;
    for (const auto& h : cases)
    {
        SCOPED_TRACE (h.name);
        publish (++k);
        // Kept apart because k moves on when the second case publishes again.
        const auto shown = k;
        std::this_thread::sleep_for (std::chrono::milliseconds (h.publishedBeforeMs));
        auto& c = consume (capsOf (mrcam::ds::PixelFormat::nv12, 1080, 1920), inspector (mrcam::ds::PixelFormat::nv12, 1080, 1920));
        ASSERT_TRUE (mireltest::within (10000, [&] { return c.count() >= 3; })) << c.error();
        if (h.firstIsTheFrame)
        {
            EXPECT_EQ (c.buffers()[0].mark, markerOf (shown));
        }
        else
        {
            for (const auto& b : c.buffers())
                EXPECT_TRUE (isCard (b, mrcam::ds::PixelFormat::nv12));
            // The writer stayed open all along, so the cards came from the frame's age alone. This
            // new frame shows that the same consumer returns to the picture.
            publish (++k);
            ASSERT_TRUE (mireltest::within (5000, [&] { return c.buffers().back().mark == markerOf (k); }));
        }
        consumers.clear();
    }
}

TEST_F (MirelCameraNode, AClosedWriterGivesTheCardSoonAndTheCameraIdles)
{
    startCamera();
    ASSERT_TRUE (openWriter());
    startPublishing (33);
    auto& c = consume (capsOf (mrcam::ds::PixelFormat::nv12, 1080, 1920), inspector (mrcam::ds::PixelFormat::nv12, 1080, 1920));
    ASSERT_TRUE (mireltest::within (10000, [&] { return c.count() >= 30; })) << c.error();
    stopPublishing();
    // Taken before the close, so the measured time includes closing the writer. It also keeps
    // cards from before the first frame out of the search below.
    const auto closedAt = mireltest::monotonicNanoseconds();
    writer.close();
    ASSERT_TRUE (mireltest::within (2000, [&] { return isCard (c.buffers().back(), mrcam::ds::PixelFormat::nv12); }));
    std::int64_t cardAt = 0;
    for (const auto& b : c.buffers())
        if (b.arrival > closedAt && isCard (b, mrcam::ds::PixelFormat::nv12))
        {
            cardAt = b.arrival;
            break;
        }
    // Soon, not at the next writer: its time is the benchmark's.
    EXPECT_LT (cardAt - closedAt, 1000000000) << "ns from the close to the first card";

    // CPU while stale: user and system ticks of the camera over 5 s. A loop that no longer waits
    // takes a whole core; the figure itself (well under 1 %) is the benchmark's, and one clock tick
    // is already 0.2 % here.
    auto ticks = [this] {
        std::ifstream in ("/proc/" + std::to_string (cameraPid) + "/stat");
        std::string text;
        std::getline (in, text);
        // The program name in brackets may hold spaces, so the text is cut after the last bracket.
        // The rest starts with a space, which makes token 0 empty and token 1 the state; user and
        // system time, fields 14 and 15 of the line, are then tokens 12 and 13.
        const auto fields = juce::StringArray::fromTokens (juce::String (text).fromLastOccurrenceOf (")", false, false), " ", "");
        return fields[12].getLargeIntValue() + fields[13].getLargeIntValue();
    };
    const auto before = ticks();
    std::this_thread::sleep_for (std::chrono::seconds (5));
    const double seconds = double (ticks() - before) / double (::sysconf (_SC_CLK_TCK));
    EXPECT_LT (seconds / 5.0, 0.05) << "share of one core";
}

TEST_F (MirelCameraNode, APortraitFrameInLandscapeBgrxIsLetterboxedAndTheHeartbeatWritten)
{
    startCamera();
    ASSERT_TRUE (openWriter());
    startPublishing (33);
    auto& c = consume (capsOf (mrcam::ds::PixelFormat::rgb32, 1920, 1080), inspector (mrcam::ds::PixelFormat::rgb32, 1920, 1080));
    ASSERT_TRUE (mireltest::within (10000, [&] {
        const auto b = c.buffers();
        return ! b.empty() && ! isCard (b.back(), mrcam::ds::PixelFormat::rgb32);
    })) << c.error();
    const auto b = c.buffers().back();
    // Fitted to a height of 1080, the portrait frame is 1080 * 1080 / 1920 = 607.5 pixels wide.
    // Bars of 656 on both sides leave 608 for it.
    EXPECT_EQ (b.values[8], 656);
    EXPECT_EQ (b.values[9], 656);
    // The heartbeat says a consumer reads: written after a delivered frame.
    const auto heartbeat = __atomic_load_n (&writer.mappedHeader()->readerHeartbeatQpc, __ATOMIC_SEQ_CST);
    EXPECT_GT (heartbeat, b.arrival - 1000000000);
}

// Within a run: one discontinuity, at its start, and strictly increasing stamps.
void expectOneRun (const std::vector<ConsumedBuffer>& all)
{
    ASSERT_FALSE (all.empty());
    EXPECT_TRUE (all[0].discont);
    EXPECT_LT (all[0].offset, 3u); // counted from the run's start (a loaded consumer may drop one)
    for (std::size_t i = 1; i < all.size(); ++i)
    {
        EXPECT_FALSE (all[i].discont) << i;
        EXPECT_GT (all[i].offset, all[i - 1].offset) << i;
        EXPECT_GT (all[i].pts, all[i - 1].pts) << i;
    }
}

// GStreamer's pipewiresrc (PipeWire 0.3.65) receives nothing after a pause and play, from this
// camera as from GStreamer's own producer: the pause ends the run, the node serves the next one.
TEST_F (MirelCameraNode, APauseEndsTheRunAndTheNextConsumerGetsANewOne)
{
    startCamera();
    ASSERT_TRUE (openWriter());
    startPublishing (33);
    const auto caps = capsOf (mrcam::ds::PixelFormat::nv12, 1080, 1920);
    auto& first = consume (caps, inspector (mrcam::ds::PixelFormat::nv12, 1080, 1920));
    ASSERT_TRUE (mireltest::within (10000, [&] { return first.count() >= 10; })) << first.error();
    first.pause();
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    first.play();
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    // Stopped before the buffers are checked, so the list covers everything received before and
    // after the pause. All of it must still read as one run.
    first.stop();
    expectOneRun (first.buffers());

    // A different format and orientation make the node negotiate afresh. expectOneRun then shows
    // that the offsets start again near 0 and that the first buffer is marked as a discontinuity.
    auto& second = consume (capsOf (mrcam::ds::PixelFormat::yuy2, 1920, 1080));
    ASSERT_TRUE (mireltest::within (10000, [&] { return second.count() >= 10; })) << second.error();
    second.stop();
    expectOneRun (second.buffers());
}

TEST_F (MirelCameraNode, ASlowConsumerNeverGetsATornFrame)
{
    startCamera();
    ASSERT_TRUE (openWriter());
    startPublishing (4); // 240 frames a second
    auto& c = consume (capsOf (mrcam::ds::PixelFormat::nv12, 1080, 1920), inspector (mrcam::ds::PixelFormat::nv12, 1080, 1920));
    // At 100 ms a buffer the consumer takes at most ten a second while about 25 frames are
    // published in each of those pauses, so the writer moves on many times during one read.
    c.setDelayPerBuffer (100);
    ASSERT_TRUE (mireltest::within (15000, [&] { return c.count() >= 25; })) << c.error();
    stopPublishing();
    int frames = 0;
    for (const auto& b : c.buffers())
        if (! isCard (b, mrcam::ds::PixelFormat::nv12))
        {
            ++frames;
            EXPECT_EQ (b.values[0], 1) << "rows of more than one frame, mark " << b.mark;
        }
    // Makes sure the check above met real frames: of at least 25 buffers no more than a few may be
    // cards.
    EXPECT_GT (frames, 15);
}

// PipeWire's link finds no common format, so the camera's stream is never asked (its refusal
// text is for a client that sets a format it was not offered); pipewiresrc gives up after 30 s.
TEST_F (MirelCameraNode, AModeNotOfferedFailsAndTheNodeStays)
{
    startCamera();
    const char* refused[] = { "video/x-raw,format=I420", "video/x-raw,format=NV12,width=1280,height=720" };
    std::vector<std::unique_ptr<PipeWireCameraConsumer>> tries;
    std::vector<std::thread> starts;
    std::atomic<int> negotiated { 0 };
    // Filled completely before the threads start, since they hold references to the elements and a
    // growing vector would move them.
    for (auto caps : refused)
        tries.push_back (std::make_unique<PipeWireCameraConsumer> (caps));
    for (auto& c : tries)
        starts.emplace_back ([&c, &negotiated] {
            juce::String error;
            if (c->start (error) && mireltest::within (40000, [&] { return c->error().isNotEmpty() || c->count() > 0; }))
                if (c->count() > 0)
                    ++negotiated;
            c->stop();
        });
    for (auto& t : starts)
        t.join();
    EXPECT_EQ (negotiated.load(), 0);
    EXPECT_FALSE (node().is_null());
    auto& good = consume (capsOf (mrcam::ds::PixelFormat::nv12, 1920, 1080));
    EXPECT_TRUE (mireltest::within (10000, [&] { return good.count() >= 2; })) << good.error();
}

TEST_F (MirelCameraNode, AppearsWhenTheServerBecomesReachable)
{
    // The camera starts with a runtime folder without a server, which then gets the server's socket.
    const auto folder = server.folder().getChildFile ("later");
    ASSERT_TRUE (folder.createDirectory());
    cameraPid = mireltest::spawn (cameraProgram(), {}, { "PIPEWIRE_RUNTIME_DIR=" + folder.getFullPathName() },
                                  server.folder().getChildFile ("mirel-camera.log"));
    ASSERT_GT (cameraPid, 0);
    std::this_thread::sleep_for (std::chrono::milliseconds (2500));
    EXPECT_TRUE (node().is_null());
    int code = -1;
    // With a limit of 0 this only asks whether the process has ended; false means it is still
    // running and waiting for a server.
    EXPECT_FALSE (mireltest::waitFor (cameraPid, 0, &code)) << "the camera gave up";
    // The link makes the running server's socket reachable under the folder the camera was given.
    // The camera is not restarted, so it has to try again by itself for the node to appear.
    ASSERT_EQ (::symlink (server.folder().getChildFile ("pipewire-0").getFullPathName().toRawUTF8(),
                          folder.getChildFile ("pipewire-0").getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (mireltest::within (6000, [this] { return ! node().is_null(); }));
}
} // namespace
