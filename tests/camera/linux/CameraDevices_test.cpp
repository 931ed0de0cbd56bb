/*
 * Tests how cameras are listed, chosen by id or name, negotiated to a format, refused and
 * unplugged, mostly against a PipeWire server that the fixture starts for each test. The usual
 * path is to add cameras to the server, poll enumerateCameraDevices until they show up, pass one
 * to negotiateFormat and pull samples from the sink it returns. A small GStreamer element and
 * device, defined here, stand for a camera without permission, so that case needs no hardware. The
 * pixel helpers reduce a frame to the YUV values of its middle pixel, which is how the tests
 * recognise the colour a camera was told to send.
 */
#include "camera/linux/CameraDevices.h"
#include "camera/linux/CameraFramePool.h"
#include "camera/linux/FormatNegotiation.h"
#include "platform/GStreamer.h"
#include "support/MessagePump.h"
#include "support/TestCameras.h"

#include <gst/gst.h>
#include <gst/video/video-info.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace mrcam::lx;
using mireltest::TestCameras;

namespace
{
// A camera element that refuses to open for lack of permission, the way v4l2src does.
struct DeniedSource
{
    // GObject needs the parent instance as the first member, because a pointer to the object is
    // also used as a pointer to its GstElement.
    GstElement parent;
};
// The parent class comes first here as well: it holds the change_state entry that
// denied_source_class_init replaces.
struct DeniedSourceClass
{
    GstElementClass parent;
};
// Generates denied_source_get_type() and denied_source_parent_class, and registers the type with
// denied_source_class_init and denied_source_init. Those two functions must therefore keep exactly
// these names.
G_DEFINE_TYPE (DeniedSource, denied_source, GST_TYPE_ELEMENT)

GstStaticPadTemplate deniedSourcePad = GST_STATIC_PAD_TEMPLATE ("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

GstStateChangeReturn deniedChangeState (GstElement* element, GstStateChange transition)
{
    // NULL to READY is the transition in which a GStreamer source opens its device, so failing
    // here looks like a refused open and not like a stream that broke later.
    if (transition == GST_STATE_CHANGE_NULL_TO_READY)
    {
        // Posts the error on the bus before the state change fails, so the reason can be read
        // there. OPEN_READ_WRITE has the value 7 among the GStreamer resource errors, the number
        // in the text that the permission test expects.
        GST_ELEMENT_ERROR (element, RESOURCE, OPEN_READ_WRITE, ("Could not open the camera."),
                           ("system error: Permission denied"));
        return GST_STATE_CHANGE_FAILURE;
    }
    // The parent class has to handle the other transitions, as it does the pad activation that any
    // element needs.
    return GST_ELEMENT_CLASS (denied_source_parent_class)->change_state (element, transition);
}

// Runs once for the type, before its first instance is made.
void denied_source_class_init (DeniedSourceClass* k)
{
    auto* element = GST_ELEMENT_CLASS (k);
    gst_element_class_add_static_pad_template (element, &deniedSourcePad);
    gst_element_class_set_static_metadata (element, "Denied camera", "Source/Video", "Refuses to open", "Mirel Studio");
    element->change_state = deniedChangeState;
}

// Runs for each instance. The pad makes the element linkable like a real source; the element takes
// ownership of it.
void denied_source_init (DeniedSource* self)
{
    gst_element_add_pad (GST_ELEMENT (self), gst_pad_new_from_static_template (&deniedSourcePad, "src"));
}

struct DeniedDevice
{
    GstDevice parent;
};
// The class struct carries the create_element entry through which a GstDevice hands out its source
// element.
struct DeniedDeviceClass
{
    GstDeviceClass parent;
};
G_DEFINE_TYPE (DeniedDevice, denied_device, GST_TYPE_DEVICE)

GstElement* deniedCreateElement (GstDevice*, const gchar* name)
{
    // The property list of g_object_new ends at the nullptr; leaving it out would make GObject
    // read past the arguments.
    return GST_ELEMENT (g_object_new (denied_source_get_type(), "name", name, nullptr));
}

// Opening the device always leads to the refusing source, so code under test meets the refusal on
// its normal path.
void denied_device_class_init (DeniedDeviceClass* k) { GST_DEVICE_CLASS (k)->create_element = deniedCreateElement; }
void denied_device_init (DeniedDevice*) {}

CameraDevice deniedCamera()
{
    // One fixed mode, so the expected error text can name it exactly: "the camera refused NV12
    // 640x480".
    GstCaps* caps = gst_caps_from_string ("video/x-raw,format=NV12,width=640,height=480,framerate=30/1");
    auto* device = GST_DEVICE (g_object_new (denied_device_get_type(), "display-name", "Denied", "device-class",
                                             "Video/Source", "caps", caps, nullptr));
    // The device holds its own reference to the caps by now, so the one from gst_caps_from_string
    // is given back.
    gst_caps_unref (caps);
    CameraDevice d;
    // A new GstObject starts with a floating reference. ref_sink turns it into one that is owned,
    // and the deleter gives that one back when the last copy of the CameraDevice goes.
    d.device = std::shared_ptr<GstDevice> (GST_DEVICE (gst_object_ref_sink (device)), [] (GstDevice* p) { gst_object_unref (p); });
    d.name = "Denied";
    d.id = "test:denied";
    return d;
}

// Carries just an id and a name, which is enough for findCameraDevice; without a GstDevice it
// cannot be negotiated.
CameraDevice fakeDevice (const char* id, const char* name)
{
    CameraDevice d;
    d.id = id;
    d.name = name;
    return d;
}

juce::StringArray namesOf (const std::vector<CameraDevice>& devices)
{
    juce::StringArray names;
    for (const auto& d : devices)
        names.add (d.name);
    return names;
}

// The first device of that name, or nullopt when there is none.
std::optional<CameraDevice> byName (const std::vector<CameraDevice>& devices, const juce::String& name)
{
    for (const auto& d : devices)
        if (d.name == name)
            return d;
    return std::nullopt;
}

// Polls the list (on the message thread, where it never waits) until done holds or timeoutMs passed.
template <typename Done>
std::vector<CameraDevice> listUntil (Done&& done, int timeoutMs = 10000)
{
    // On a timeout the last list is returned as it is, without an error, so callers have to check
    // what they got. The condition is tested at least once, even with a timeout of 0.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    auto devices = enumerateCameraDevices();
    while (! done (devices) && std::chrono::steady_clock::now() < end)
    {
        mireltest::pumpFor (10);
        devices = enumerateCameraDevices();
    }
    return devices;
}

// The list as a thread other than the message thread sees it.
std::vector<CameraDevice> listOffTheMessageThread()
{
    std::vector<CameraDevice> devices;
    // Joined at once, so the captured reference stays valid and the result is complete before it
    // is returned.
    std::thread ([&] { devices = enumerateCameraDevices(); }).join();
    return devices;
}

class CameraDevicesServer : public ::testing::Test
{
protected:
    // Skips when the tools are missing. After a skip or a failed ASSERT here GoogleTest does not
    // run the test body.
    void SetUp() override
    {
        if (! TestCameras::isInstalled())
            GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
        juce::String error;
        ASSERT_TRUE (cameras.start (error)) << error;
        ASSERT_TRUE (mirel::platform::ensureGStreamer().isEmpty());
    }

    // A failed ASSERT ends just this helper, not the test that called it; the callers notice
    // through their own check that the cameras are offered or listed.
    void addCameras (std::initializer_list<TestCameras::Camera> list)
    {
        for (const auto& c : list)
        {
            juce::String error;
            ASSERT_TRUE (cameras.add (c, error)) << error;
        }
    }

    // The steered camera "steered" ("Steered Cam", red) of the size, offered and negotiated.
    void playSteered (int width, int height, NegotiatedFormat& format)
    {
        // The failed ASSERTs of this helper end only the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE before they use the format.
        TestCameras::Steered steered;
        steered.nodeName = "steered";
        steered.description = "Steered Cam";
        steered.width = width;
        steered.height = height;
        steered.colour = "FF0000";
        juce::String error;
        ASSERT_TRUE (cameras.add (steered, error)) << error;
        // Any camera ends the wait, since this one is expected to be alone in the list; the name
        // check after it confirms that.
        const auto devices = listUntil ([] (const auto& list) { return ! list.empty(); });
        ASSERT_EQ (namesOf (devices), juce::StringArray ({ "Steered Cam" })) << cameras.log();
        // 1920x1080 is the size asked for, not the size received: the 320x240 camera of the colour
        // test is negotiated at a width of 320.
        format = negotiateFormat (devices.front(), 1920, 1080, 30.0, 20000);
        ASSERT_TRUE (format.error.isEmpty()) << format.error;
    }

    // The three differ in format and size, so a mode that was read from the wrong camera shows up
    // at once. The quotes in the last name check that special characters come through unchanged.
    const TestCameras::Camera a = TestCameras::nv12 ("test-cam-a", "Test-Cam-A", 1920, 1080);
    const TestCameras::Camera b = TestCameras::mjpg ("test-cam-b", "Test Cam B", 1280, 720);
    const TestCameras::Camera c = TestCameras::yuy2 ("test-cam-c", "Test \"Cam\" C", 640, 480);
    TestCameras cameras;
};
} // namespace

TEST (CameraDevicesFind, ChoosesByIdThenByNameAndElseNone)
{
    // Two devices share the name "USB Cam", which makes it visible that the first of them wins
    // when the choice falls back to the name.
    const std::vector<CameraDevice> devices { fakeDevice ("pipewire:v4l2:/dev/video0", "Desk Cam"),
                                              fakeDevice ("v4l2:/dev/v4l/by-id/usb-Maker_Cam-video-index0", "USB Cam"),
                                              fakeDevice ("pipewire:test-cam", "USB Cam") };
    struct Case
    {
        const char* what;
        juce::String id, name;
        const char* expectedId; // nullptr: none
    };
    // An example of the fallback: "v4l2:/dev/video7" is no device's id, so the name "USB Cam"
    // decides; it fits the second and the third device, and the second is returned.
    const Case cases[] = {
        { "empty id: the first", "", "USB Cam", "pipewire:v4l2:/dev/video0" },
        { "the id in upper case", "PIPEWIRE:TEST-CAM", "Desk Cam", "pipewire:test-cam" },
        { "a changed id with the same name: the first of that name", "v4l2:/dev/video7", "USB Cam",
          "v4l2:/dev/v4l/by-id/usb-Maker_Cam-video-index0" },
        { "the name must match exactly", "v4l2:/dev/video7", "usb cam", nullptr },
        { "unknown id and unknown name", "v4l2:/dev/video7", "Other Cam", nullptr },
        { "unknown id, no name", "v4l2:/dev/video7", "", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto found = findCameraDevice (devices, c.id, c.name);
        if (c.expectedId == nullptr)
            EXPECT_FALSE (found.has_value());
        else
        {
            ASSERT_TRUE (found.has_value());
            EXPECT_EQ (found->id, c.expectedId);
        }
    }
    // The empty id stands for the first camera, so an empty list needs its own check.
    EXPECT_FALSE (findCameraDevice ({}, "", "").has_value()) << "no cameras: none";
}

TEST_F (CameraDevicesServer, ListsTheCamerasAndHidesTheProgramsOwn)
{
    // The first two hidden ones go by their name, despite lower case, leading spaces or a suffix,
    // and the third by its node name "mirel-camera", though it is called "Other". "My Mirel
    // Camera" has the same words but not at the start, so it stays.
    addCameras ({ a, b, c, TestCameras::nv12 ("hidden-1", "Mirel Camera", 640, 480),
                  TestCameras::nv12 ("hidden-2", "  mirel camera (2)", 640, 480),
                  TestCameras::nv12 ("mirel-camera", "Other", 640, 480),
                  TestCameras::nv12 ("listed-mirel", "My Mirel Camera", 640, 480) });
    const juce::StringArray expected { "Test-Cam-A", "Test Cam B", "Test \"Cam\" C", "My Mirel Camera" };
    // Cameras may be reported in any order, so both sides are sorted before they are compared.
    auto sorted = expected;
    sorted.sort (false);
    // Waits for the hidden cameras too. Otherwise their absence from the list could just mean that
    // they had not arrived yet.
    ASSERT_TRUE (cameras.waitUntilOffered ({ "test-cam-a", "test-cam-b", "test-cam-c", "hidden-1", "hidden-2",
                                             "mirel-camera", "listed-mirel" }))
        << cameras.log();

    // The first list off the message thread waits for the monitor's initial devices.
    const auto asked = std::chrono::steady_clock::now();
    auto first = namesOf (listOffTheMessageThread());
    std::cout << "the first list took "
              << std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - asked).count()
              << " ms\n";
    first.sort (false);
    EXPECT_EQ (first, sorted) << cameras.log();

    // On the message thread the list is a copy (a figure for the log, not a limit).
    const auto copyStart = std::chrono::steady_clock::now();
    // A hundred calls, so that the time divided by 100 gives a usable mean for a very short call.
    for (int i = 0; i < 100; ++i)
        (void) listCameras();
    std::cout << "a list on the message thread took "
              << std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - copyStart).count() / 100.0
              << " us\n";

    const auto infos = listCameras();
    ASSERT_EQ ((int) infos.size(), expected.size());
    for (const auto& info : infos)
    {
        EXPECT_TRUE (info.id.startsWith ("pipewire:")) << info.id;
        EXPECT_TRUE (expected.contains (info.name)) << info.name;
    }
}

TEST_F (CameraDevicesServer, IdsSurviveARestartAndAnUnpluggedCameraLeavesTheList)
{
    addCameras ({ a, b, c });
    auto devices = listUntil ([] (const auto& list) { return list.size() >= 3; });
    ASSERT_EQ (devices.size(), 3u) << cameras.log();
    // Remembered before the cameras go, to compare with the ids they get after coming back.
    const auto idOfA = byName (devices, "Test-Cam-A")->id;
    const auto idOfB = byName (devices, "Test Cam B")->id;

    std::atomic<int> removedB { 0 };
    // The returned token is needed to take the listener off again. The counter is atomic, so it
    // does not matter which thread reports the removal.
    const int token = addCameraRemovedListener ([&] (const CameraDevice& gone) {
        if (gone.name == "Test Cam B")
            ++removedB;
    });
    const auto unplugged = std::chrono::steady_clock::now();
    cameras.unplug (b.nodeName);
    devices = listUntil ([] (const auto& list) { return list.size() == 2; });
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - unplugged);
    EXPECT_FALSE (byName (devices, "Test Cam B").has_value());
    EXPECT_EQ (devices.size(), 2u);
    // Exactly one: a loss reported twice fails as much as one that is not reported.
    EXPECT_EQ (removedB.load(), 1) << "the capture hears of the loss";
    std::cout << "an unplugged camera left the list after " << took.count() << " ms\n";
    // The lambda refers to the local removedB, so it must be taken off before the test ends. Just
    // EXPECT checks stand since it was added, and none of those returns early and skips this line.
    removeCameraRemovedListener (token);

    juce::String error;
    cameras.unplug (a.nodeName);
    ASSERT_TRUE (cameras.replug (a.nodeName, error)) << error;
    ASSERT_TRUE (cameras.replug (b.nodeName, error)) << error;
    // The names are asked for as well as the count, so the wait ends only when both cameras that
    // were unplugged are back.
    devices = listUntil ([&] (const auto& list) {
        return list.size() == 3 && byName (list, "Test-Cam-A") && byName (list, "Test Cam B");
    });
    ASSERT_EQ (devices.size(), 3u) << cameras.log();
    EXPECT_EQ (byName (devices, "Test-Cam-A")->id, idOfA);
    EXPECT_EQ (byName (devices, "Test Cam B")->id, idOfB);
    // Ids are matched without regard to case, so the id in upper case still finds the camera.
    EXPECT_EQ (findCameraDevice (devices, idOfA.toUpperCase(), {})->name, "Test-Cam-A");
}

TEST_F (CameraDevicesServer, ModesAndNegotiatedColourOfEachFormat)
{
    auto h264 = TestCameras::nv12 ("test-cam-h264", "H264 Cam", 640, 480);
    // The raw caps describe what goes into the encoder. What the camera offers is H.264 alone, a
    // format that negotiateFormat does not accept.
    h264.caps = "video/x-raw,format=I420,width=640,height=480,framerate=30/1";
    h264.encoded = "! openh264enc ! video/x-h264,stream-format=byte-stream,alignment=au";
    addCameras ({ a, b, c, h264 });
    auto devices = listUntil ([] (const auto& list) { return list.size() >= 4; });
    ASSERT_EQ (devices.size(), 4u) << cameras.log();

    struct Case
    {
        const char* name;
        CameraMode::Kind kind;
        const char* label;
        int w, h;
        const char* colour;
    };
    // The colour depends on format and size: GStreamer takes raw video of HD height as
    // limited-range BT.709, while JPEG pictures are full-range BT.601. The YUY2 row has nullptr,
    // which leaves its colour unchecked.
    const Case cases[] = {
        { "Test-Cam-A", CameraMode::NV12, "NV12", 1920, 1080, "BT.709 limited range" },
        { "Test Cam B", CameraMode::MJPG, "MJPG", 1280, 720, "BT.601 full range" },
        { "Test \"Cam\" C", CameraMode::YUY2, "YUY2", 640, 480, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto device = byName (devices, c.name);
        ASSERT_TRUE (device.has_value());
        // gst_device_get_caps returns a new reference, which is released once the modes have been
        // read from it.
        GstCaps* caps = gst_device_get_caps (device->device.get());
        const auto modes = listNativeModes (caps, 1920, 1080, 30.0);
        gst_caps_unref (caps);
        // The caps of these cameras are fixed to one size and rate, so there is exactly one mode
        // to list.
        ASSERT_EQ (modes.size(), 1u);
        EXPECT_EQ (modes[0].kind, c.kind);
        EXPECT_EQ (modes[0].label, c.label);
        EXPECT_EQ (modes[0].width, c.w);
        EXPECT_EQ (modes[0].height, c.h);
        EXPECT_DOUBLE_EQ (modes[0].frameRate, 30.0);

        // A loaded machine encodes the MJPG camera's 1080p frames slowly: the wait is long, the
        // answer comes as soon as the first frame does.
        const auto format = negotiateFormat (*device, 1920, 1080, 30.0, 20000);
        ASSERT_TRUE (format.error.isEmpty()) << format.error << cameras.log();
        EXPECT_EQ (format.width, c.w);
        EXPECT_EQ (format.height, c.h);
        EXPECT_NE (format.sink, nullptr);
        if (c.colour != nullptr)
        {
            EXPECT_EQ (colourText (format.fullRange, format.bt601), c.colour);
        }
    }

    // The size check above makes sure that all four cameras are listed. The refusal tells the user
    // which formats the camera does offer, and leaves no pipeline behind.
    const auto format = negotiateFormat (*byName (devices, "H264 Cam"), 1920, 1080, 30.0, 5000);
    EXPECT_EQ (format.error, "the camera sends no MJPG / NV12 / YUY2 picture (it offers: H264)");
    EXPECT_EQ (format.pipeline, nullptr);
}

TEST_F (CameraDevicesServer, APermissionRefusalBlocksUntilTheSettingsOrASuccessfulOpen)
{
    addCameras ({ a });
    const auto devices = listUntil ([] (const auto& list) { return ! list.empty(); });
    ASSERT_EQ (devices.size(), 1u) << cameras.log();
    // This flag lives outside the fixture, so a refusal in an earlier test of the same process
    // could still be set.
    cameraAccessDenied = false;

    auto refused = negotiateFormat (deniedCamera(), 1920, 1080, 30.0, 5000);
    EXPECT_EQ (refused.error, "the camera refused NV12 640x480: the camera may not be opened (add your user to the video "
                              "group, or allow camera access in the desktop's privacy settings) (gst-resource-error 7)");
    EXPECT_EQ (captureProblemOf (refused.failure), CaptureProblem::blockedByPrivacy);
    EXPECT_EQ (isCameraBlockedByPrivacy(), 1);

    std::atomic<int> calls { 0 };
    std::atomic<bool> granted { false }, onMessageThread { false };
    openCameraPrivacySettings ([&] (bool g) {
        // Both results are stored before calls is raised, so once the test sees calls at 1 it can
        // rely on them.
        granted = g;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        ++calls;
    });
    // Checked before the message loop is pumped: the block is lifted by the call itself and not by
    // the answer that comes later.
    EXPECT_EQ (isCameraBlockedByPrivacy(), 0);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return calls.load() == 1; }));
    EXPECT_TRUE (granted.load());
    EXPECT_TRUE (onMessageThread.load());

    // Sets the block again, so that the last check depends on the successful open and not on the
    // settings call before it.
    refused = negotiateFormat (deniedCamera(), 1920, 1080, 30.0, 5000);
    EXPECT_EQ (isCameraBlockedByPrivacy(), 1);
    const auto opened = negotiateFormat (devices.front(), 1920, 1080, 30.0, 20000);
    ASSERT_TRUE (opened.error.isEmpty()) << opened.error;
    EXPECT_EQ (isCameraBlockedByPrivacy(), 0) << "a successful open clears it";
}

TEST (CameraDevicesV4l2, DeviceNodesAppearAsV4l2OrUnderPipeWire)
{
    // Looks at the cameras of the machine itself, not at a test server, and so is skipped where
    // there are none.
    const auto nodes = juce::File ("/dev").findChildFiles (juce::File::findFiles, false, "video*");
    if (nodes.isEmpty())
        GTEST_SKIP() << "no /dev/video* on this machine: the V4L2 cameras are not tested here";
    ASSERT_TRUE (mirel::platform::ensureGStreamer().isEmpty());
    std::vector<CameraDevice> devices;
    // Asked from another thread, because there the first list waits for the initial devices, while
    // the message thread gets what is known at that moment.
    std::thread ([&] { devices = enumerateCameraDevices(); }).join();
    for (const auto& d : devices)
    {
        EXPECT_TRUE (d.id.startsWith ("v4l2:") || d.id.startsWith ("pipewire:")) << d.id;
        if (d.id.startsWith ("v4l2:"))
        {
            EXPECT_TRUE (d.node.startsWith ("/dev/video")) << d.node;
        }
    }
}

namespace
{
// The luma and chroma of the middle pixel of the next NV12 frame at the sink (-1s when none came).
std::array<int, 3> nextPixel (GstElement* sink)
{
    GstSample* sample = nullptr;
    // Waits up to 3 s. The sample stays null on a timeout or at the end of the stream; otherwise
    // this function owns it and must unref it.
    g_signal_emit_by_name (sink, "try-pull-sample", (GstClockTime) (3 * GST_SECOND), &sample);
    if (sample == nullptr)
        return { -1, -1, -1 };
    std::array<int, 3> yuv { -1, -1, -1 };
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer (sample);
    GstMapInfo map;
    // Mapping comes second, so a buffer is mapped only when its layout is known, and the unmap
    // belongs inside this branch. If either step fails the -1s are returned.
    if (gst_video_info_from_caps (&info, gst_sample_get_caps (sample)) && gst_buffer_map (buffer, &map, GST_MAP_READ))
    {
        const int x = info.width / 2, y = info.height / 2;
        const auto* luma = map.data + info.offset[0] + (size_t) y * (size_t) info.stride[0];
        // NV12 keeps one pair of chroma bytes for each 2x2 block of pixels. In a 320x240 frame the
        // middle is (160, 120), so its pair lies in chroma row 60 at bytes 160 and 161.
        const auto* chroma = map.data + info.offset[1] + (size_t) (y / 2) * (size_t) info.stride[1];
        yuv = { luma[x], chroma[(x / 2) * 2], chroma[(x / 2) * 2 + 1] };
        gst_buffer_unmap (buffer, &map);
    }
    gst_sample_unref (sample);
    return yuv;
}

// Whether each channel is within 6.
bool isNear (std::array<int, 3> yuv, std::array<int, 3> wanted)
{
    // The margin absorbs rounding in the colour conversion: a wanted luma of 81 accepts 75 to 87.
    return std::abs (yuv[0] - wanted[0]) <= 6 && std::abs (yuv[1] - wanted[1]) <= 6 && std::abs (yuv[2] - wanted[2]) <= 6;
}

// Pulls frames until one matches, at most `frames` of them.
bool seesColour (GstElement* sink, std::array<int, 3> wanted, std::array<int, 3>& last, int frames = 60)
{
    for (int i = 0; i < frames; ++i)
    {
        last = nextPixel (sink);
        // Gives up at the first missing frame, because each further try could cost another 3 s.
        // The pixel seen last stays in `last` for the failure message.
        if (last[0] < 0)
            return false;
        if (isNear (last, wanted))
            return true;
    }
    return false;
}
} // namespace

TEST_F (CameraDevicesServer, ASteeredCameraShowsItsColoursAndFlashes)
{
    NegotiatedFormat format;
    ASSERT_NO_FATAL_FAILURE (playSteered (320, 240, format));
    EXPECT_EQ (format.mode.label, "NV12");
    EXPECT_EQ (format.width, 320);
    // Red, blue and white in limited-range BT.601 (videoconvert's choice for a picture this small).
    std::array<int, 3> last {};
    // Red as an example: luma 16 + 65.5 = 81, blue difference 128 - 37.8 = 90, red difference 128
    // + 112 = 240.
    const std::array<int, 3> red { 81, 90, 240 }, blue { 41, 240, 110 }, white { 235, 128, 128 };
    EXPECT_TRUE (seesColour (format.sink, red, last)) << last[0] << " " << last[1] << " " << last[2];
    ASSERT_TRUE (cameras.send ("steered", "colour 0000FF"));
    // Red frames that were already on their way may still come first; seesColour passes over them
    // as long as blue appears within 60 frames.
    EXPECT_TRUE (seesColour (format.sink, blue, last)) << last[0] << " " << last[1] << " " << last[2];
    // PipeWire hands a slow consumer the newest frame: a flash may pass unseen on a loaded machine,
    // so it is asked for again, but it must come within the next frames.
    bool flashed = false;
    for (int attempt = 0; attempt < 3 && ! flashed; ++attempt)
    {
        ASSERT_TRUE (cameras.send ("steered", "flash 3"));
        flashed = seesColour (format.sink, white, last, 20);
    }
    EXPECT_TRUE (flashed) << last[0] << " " << last[1] << " " << last[2];
    EXPECT_TRUE (seesColour (format.sink, blue, last)) << "the white frames, then the colour again";

    // Held, it sends nothing: once the frames on their way are through, the sink waits in vain.
    ASSERT_TRUE (cameras.send ("steered", "hold"));
    bool stalled = false;
    // A sample that still arrives was sent before the hold, so up to 30 of them are dropped. The
    // first wait of 500 ms without a sample counts as the stall.
    for (int i = 0; i < 30 && ! stalled; ++i)
    {
        GstSample* sample = nullptr;
        g_signal_emit_by_name (format.sink, "try-pull-sample", (GstClockTime) (500 * GST_MSECOND), &sample);
        stalled = sample == nullptr;
        if (sample != nullptr)
            gst_sample_unref (sample);
    }
    EXPECT_TRUE (stalled) << "the frames kept coming";
    ASSERT_TRUE (cameras.send ("steered", "resume"));
    // Blue, not the red it started with: the colour set earlier has to survive the hold.
    EXPECT_TRUE (seesColour (format.sink, blue, last)) << "frames again after resume";
}

namespace
{
// The process's mappings of PipeWire's shared memory larger than a page (a stream's buffers; its
// control areas take a page each), as [start, end) addresses.
using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
Ranges pipeWireBufferMappings()
{
    Ranges found;
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/maps").loadFileAsString()))
    {
        if (! line.contains ("pipewire-memfd"))
            continue;
        // A line begins with its range in hex, such as "7f0000000000-7f0000010000 rw-s": that is
        // 0x10000 = 65536 bytes and is kept, while a range of exactly 4096 bytes is dropped.
        const auto range = line.upToFirstOccurrenceOf (" ", false, false);
        const auto start = (std::uint64_t) range.upToFirstOccurrenceOf ("-", false, false).getHexValue64();
        const auto end = (std::uint64_t) range.fromFirstOccurrenceOf ("-", false, false).getHexValue64();
        if (end - start > 4096)
            found.emplace_back (start, end);
    }
    return found;
}

// The luma and chroma of the middle pixel of an NV12 frame.
std::array<int, 3> middleOf (const mrcam::Frame& frame)
{
    // Works like nextPixel, but on the program's own Frame, where each plane has its own pointer
    // and stride.
    const int x = frame.width() / 2, y = frame.height() / 2;
    const auto* chroma = frame.plane (1) + (size_t) (y / 2) * (size_t) frame.stride (1) + (size_t) (x / 2) * 2;
    return { frame.plane (0)[(size_t) y * (size_t) frame.stride (0) + (size_t) x], chroma[0], chroma[1] };
}

// Whether the address lies in one of the ranges.
bool isInside (const void* address, const Ranges& ranges)
{
    // The end of a range is the first address after it, so it does not count as inside.
    const auto at = (std::uint64_t) (std::uintptr_t) address;
    return std::any_of (ranges.begin(), ranges.end(), [at] (const auto& r) { return at >= r.first && at < r.second; });
}
} // namespace

// PipeWire lends a consumer the camera's buffers over its own mapping and unmaps them when the
// camera goes, whoever holds them: a sample taken before a camera went must stay readable.
TEST_F (CameraDevicesServer, ASampleTakenBeforeTheCameraWentStillReads)
{
    NegotiatedFormat format;
    ASSERT_NO_FATAL_FAILURE (playSteered (640, 480, format));

    const std::array<int, 3> red { 81, 90, 240 };
    std::array<int, 3> last {};
    // Makes sure the stream runs and shows red before the sample is taken, so the colour check at
    // the end has a known value.
    ASSERT_TRUE (seesColour (format.sink, red, last)) << last[0] << " " << last[1] << " " << last[2];
    GstSample* sample = nullptr;
    g_signal_emit_by_name (format.sink, "try-pull-sample", (GstClockTime) (3 * GST_SECOND), &sample);
    ASSERT_NE (sample, nullptr);
    // Gives the sample back on every way out of the test, including a failed ASSERT.
    const std::unique_ptr<GstSample, void (*) (GstSample*)> held (sample, [] (GstSample* s) { gst_sample_unref (s); });
    GstMapInfo map;
    ASSERT_TRUE (gst_buffer_map (gst_sample_get_buffer (sample), &map, GST_MAP_READ));
    // Only the address is of interest here. It is compared with the ranges below and not read
    // through after the unmap.
    const void* data = map.data;
    gst_buffer_unmap (gst_sample_get_buffer (sample), &map);

    // Noted while the camera is still there. An empty list has to fail, because the checks after
    // the unplug would then pass without showing anything.
    const auto lent = pipeWireBufferMappings();
    ASSERT_FALSE (lent.empty());
    cameras.unplug ("steered");
    // A range counts as still lent when it appears again with the same start and end; new mappings
    // made in the meantime do not matter.
    const auto stillLent = [&] {
        const auto now = pipeWireBufferMappings();
        return std::any_of (now.begin(), now.end(), [&] (const auto& r) { return std::find (lent.begin(), lent.end(), r) != lent.end(); });
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    // Unmapping happens some time after the unplug, so it is polled for up to 5 s; looking at the
    // sample earlier would prove nothing.
    while (stillLent() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_FALSE (stillLent()) << "PipeWire kept the buffers of a camera that went";
    // Copied, it would crash the process.
    ASSERT_FALSE (isInside (data, lent)) << "the sample's memory was unmapped with the camera's buffers";
    CameraFramePool pool (format.width, format.height);
    const auto frame = pool.toFrame (sample, {});
    ASSERT_TRUE (frame);
    const auto yuv = middleOf (*frame.get());
    // Beyond being readable, the memory must still hold the picture that was taken.
    EXPECT_TRUE (isNear (yuv, red)) << yuv[0] << " " << yuv[1] << " " << yuv[2];
}
