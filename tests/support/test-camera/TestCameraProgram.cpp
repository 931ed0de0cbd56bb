// mirel-test-camera: a camera for tests on PipeWire (appsrc -> pipewiresink) whose picture the test
// steers: a solid colour, frames held back, white frames at given times.
//
//   mirel-test-camera --node NAME --description TEXT [--format NV12|YUY2|MJPG] [--size WxH] [--fps N]
//                     [--colour RRGGBB] [--flash-at MS,MS,...]
//
// Commands, one a line, on descriptor 3 when it is open (else standard input):
//   colour RRGGBB   the next frames show this colour
//   hold            sends no frames (but the flashes) until "resume"
//   resume
//   flash [N]       the next frame (or N frames) is white
//   quit
// The flash times count from the first frame. "ready" is written to descriptor 3 (or standard
// output) once the pipeline plays.
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Options
{
    std::string node = "mirel-test-camera";
    std::string description = "Mirel Test Camera";
    std::string format = "NV12";
    int width = 1280, height = 720, fps = 30;
    uint32_t colour = 0x808080;
    std::vector<long> flashAtMs;
};

struct Steering
{
    std::atomic<uint32_t> colour { 0 };
    std::atomic<bool> held { false };
    std::atomic<int> flashFrames { 0 };
    std::atomic<bool> quit { false };
};

std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (! hasValue)
            return false;
        const std::string v = argv[++i];
        if (a == "--node")
            o.node = v;
        else if (a == "--description")
            o.description = v;
        else if (a == "--format" && (v == "NV12" || v == "YUY2" || v == "MJPG"))
            o.format = v;
        else if (a == "--size" && std::sscanf (v.c_str(), "%dx%d", &o.width, &o.height) == 2 && o.width > 0 && o.height > 0)
            continue;
        else if (a == "--fps" && (o.fps = std::atoi (v.c_str())) > 0)
            continue;
        else if (a == "--colour")
            o.colour = (uint32_t) std::strtoul (v.c_str(), nullptr, 16) & 0xffffff;
        else if (a == "--flash-at")
        {
            size_t start = 0;
            while (start < v.size())
            {
                const size_t end = std::min (v.find (',', start), v.size());
                o.flashAtMs.push_back (std::atol (v.substr (start, end - start).c_str()));
                start = end + 1;
            }
        }
        else
            return false;
    }
    return true;
}

int controlDescriptor() { return fcntl (3, F_GETFD) != -1 ? 3 : 0; }

void say (const char* text)
{
    const int fd = controlDescriptor() == 3 ? 3 : 1;
    const std::string line = std::string (text) + "\n";
    if (write (fd, line.data(), line.size()) < 0)
        return;
}

void readCommands (Steering& s)
{
    const int fd = controlDescriptor();
    std::string pending;
    char buffer[256];
    while (! s.quit)
    {
        const ssize_t n = read (fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append (buffer, (size_t) n);
        size_t eol;
        while ((eol = pending.find ('\n')) != std::string::npos)
        {
            const std::string line = pending.substr (0, eol);
            pending.erase (0, eol + 1);
            if (line.rfind ("colour ", 0) == 0)
                s.colour = (uint32_t) std::strtoul (line.c_str() + 7, nullptr, 16) & 0xffffff;
            else if (line == "hold")
                s.held = true;
            else if (line == "resume")
                s.held = false;
            else if (line == "flash")
                s.flashFrames = 1;
            else if (line.rfind ("flash ", 0) == 0)
                s.flashFrames = std::max (1, std::atoi (line.c_str() + 6));
            else if (line == "quit")
                s.quit = true;
        }
    }
    s.quit = true; // the test went away
}

GstBuffer* solidFrame (int width, int height, uint32_t rgb, GstClockTime pts, GstClockTime duration)
{
    const size_t size = (size_t) width * (size_t) height * 4;
    GstBuffer* buffer = gst_buffer_new_allocate (nullptr, size, nullptr);
    GstMapInfo map;
    if (gst_buffer_map (buffer, &map, GST_MAP_WRITE))
    {
        const uint8_t px[4] = { (uint8_t) (rgb & 0xff), (uint8_t) ((rgb >> 8) & 0xff), (uint8_t) ((rgb >> 16) & 0xff), 255 };
        for (size_t i = 0; i < size; i += 4)
            std::memcpy (map.data + i, px, 4);
        gst_buffer_unmap (buffer, &map);
    }
    GST_BUFFER_PTS (buffer) = pts;
    GST_BUFFER_DURATION (buffer) = duration;
    return buffer;
}
} // namespace

int main (int argc, char** argv)
{
    std::signal (SIGPIPE, SIG_IGN);
    Options o;
    if (! parse (argc, argv, o))
    {
        std::fprintf (stderr, "usage: mirel-test-camera --node NAME --description TEXT [--format NV12|YUY2|MJPG] "
                              "[--size WxH] [--fps N] [--colour RRGGBB] [--flash-at MS,...]\n");
        return 2;
    }
    GError* error = nullptr;
    if (! gst_init_check (nullptr, nullptr, &error))
    {
        std::fprintf (stderr, "mirel-test-camera: GStreamer is not available (%s)\n", error != nullptr ? error->message : "");
        return 1;
    }

    const std::string raw = o.format == "MJPG" ? "I420" : o.format;
    const std::string properties = "p,media.class=Video/Source,node.name=" + quoted (o.node)
                                   + ",node.description=" + quoted (o.description);
    const std::string description
        = "appsrc name=src is-live=true format=time caps=video/x-raw,format=BGRx,width=" + std::to_string (o.width)
          + ",height=" + std::to_string (o.height) + ",framerate=" + std::to_string (o.fps) + "/1"
          + " ! videoconvert ! video/x-raw,format=" + raw
          + (o.format == "MJPG" ? ",colorimetry=1:4:0:0 ! jpegenc" : "") // JPEG holds full-range BT.601
          + " ! identity drop-allocation=true ! pipewiresink mode=provide stream-properties=" + quoted (properties);
    // identity drops the allocation query: pipewiresink's own buffers are empty until a consumer
    // connects, so the frames are made in memory of their own and copied in.
    GstElement* pipeline = gst_parse_launch (description.c_str(), &error);
    if (pipeline == nullptr)
    {
        std::fprintf (stderr, "mirel-test-camera: %s\n", error != nullptr ? error->message : "no pipeline");
        return 1;
    }
    GstElement* src = gst_bin_get_by_name (GST_BIN (pipeline), "src");
    if (gst_element_set_state (pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    {
        std::fprintf (stderr, "mirel-test-camera: the pipeline does not play\n");
        return 1;
    }

    Steering steering;
    steering.colour = o.colour;
    std::thread commands ([&] { readCommands (steering); });
    commands.detach(); // a blocking read; the process ends with it
    say ("ready");

    const GstClockTime duration = GST_SECOND / (GstClockTime) o.fps;
    const auto start = std::chrono::steady_clock::now();
    std::set<long> flashes (o.flashAtMs.begin(), o.flashAtMs.end());
    GstBus* bus = gst_element_get_bus (pipeline);
    int exitCode = 0;
    for (uint64_t n = 0; ! steering.quit; ++n)
    {
        std::this_thread::sleep_until (start + std::chrono::nanoseconds (n * duration));
        if (GstMessage* msg = gst_bus_pop_filtered (bus, GST_MESSAGE_ERROR))
        {
            GError* e = nullptr;
            gst_message_parse_error (msg, &e, nullptr);
            std::fprintf (stderr, "mirel-test-camera: %s\n", e != nullptr ? e->message : "error");
            if (e != nullptr)
                g_error_free (e);
            gst_message_unref (msg);
            exitCode = 1;
            break;
        }
        const long nowMs = (long) (n * duration / GST_MSECOND);
        int frames = steering.flashFrames.load();
        while (frames > 0 && ! steering.flashFrames.compare_exchange_weak (frames, frames - 1))
        {
        }
        bool white = frames > 0;
        while (! flashes.empty() && *flashes.begin() <= nowMs)
        {
            flashes.erase (flashes.begin());
            white = true;
        }
        if (steering.held && ! white)
            continue;
        GstBuffer* frame = solidFrame (o.width, o.height, white ? 0xffffffu : steering.colour.load(), n * duration, duration);
        if (gst_app_src_push_buffer (GST_APP_SRC (src), frame) != GST_FLOW_OK)
            break;
    }
    gst_object_unref (bus);
    gst_element_set_state (pipeline, GST_STATE_NULL);
    gst_object_unref (src);
    gst_object_unref (pipeline);
    return exitCode;
}
