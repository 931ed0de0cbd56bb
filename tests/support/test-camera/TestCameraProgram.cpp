// mirel-test-camera: a camera for tests on PipeWire whose picture the test steers: a solid colour,
// frames held back, white frames at given times. GStreamer makes the frames (appsrc -> videoconvert
// [-> jpegenc] -> appsink); a PipeWire stream of its own offers them as a "Video/Source" node.
// (GStreamer's pipewiresink crashes when a consumer leaves while it copies a frame.)
//
//   mirel-test-camera --node NAME --description TEXT [--format NV12|YUY2|MJPG] [--size WxH] [--fps N]
//                     [--colour RRGGBB] [--square RRGGBB] [--flash-at MS,MS,...]
//
// --square puts a square of that colour, a third of the picture's height, in its middle.
//
// Commands, one a line, on descriptor 3 when it is open (else standard input):
//   colour RRGGBB   the next frames show this colour
//   hold            sends no frames (but the flashes) until "resume"
//   resume
//   flash [N]       the next frame (or N frames) is white
//   quit
// The flash times count from the first frame. "ready" is written to descriptor 3 (or standard
// output) once the node is in the graph.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Plays a steerable picture into the PipeWire graph, using three threads. The main thread parses
// the options, starts the pipeline and the node, then runs a paced loop: it paints a BGRx frame,
// pushes it through GStreamer, pulls the converted result and gives it to Node::send. A detached
// thread turns command lines into the atomics of Steering, which the loop reads for each frame. On
// the PipeWire loop's thread, fill copies the frame that send left under the node's mutex into a
// consumer's buffer. The node has to be started before the loop sends, and "ready" is said after
// that start and after the command thread is launched.
struct Options
{
    std::string node = "mirel-test-camera";
    std::string description = "Mirel Test Camera";
    std::string format = "NV12";
    int width = 1280, height = 720, fps = 30;
    uint32_t colour = 0x808080;
    int64_t square = -1; // RRGGBB, -1: none
    std::vector<long> flashAtMs;
};

// Written by the command thread and read by the main loop without a lock, so each field is atomic
// by itself. flashFrames is changed from both sides: a command sets the count and the loop takes
// one off for each white frame.
struct Steering
{
    std::atomic<uint32_t> colour { 0 };
    std::atomic<bool> held { false };
    std::atomic<int> flashFrames { 0 };
    std::atomic<bool> quit { false };
};

// Options come strictly in pairs of name and value, so a name at the end without a value fails. An
// unknown name or a refused value falls through the whole chain to the last else and returns
// false, with o possibly half filled. A repeated option overwrites the earlier value, but repeated
// --flash-at lists add up.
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
        else if (a == "--square")
            o.square = (int64_t) (std::strtoul (v.c_str(), nullptr, 16) & 0xffffff);
        else if (a == "--flash-at")
        {
            // For "500,1200" the first round finds the comma at 3, stores 500 and goes on at 4.
            // The second finds no comma; npos is the largest size_t, so min picks the text's
            // length 8, 1200 is stored and start becomes 9, which ends the loop.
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
    // write is unbuffered, so the line needs no flush. A reader that has gone gives an error here,
    // not a signal, because main ignores SIGPIPE.
    if (write (fd, line.data(), line.size()) < 0)
        return;
}

// Runs on its own thread and spends its time blocked in read. Any way out of the loop, be it
// "quit", the end of the input or a read error, leaves quit set, which ends the main loop at its
// next check.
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
        // One read may bring several commands or a part of one. Whole lines are taken off the
        // front and the rest waits in pending, so "hol" followed by "d\n" still works as "hold".
        while ((eol = pending.find ('\n')) != std::string::npos)
        {
            const std::string line = pending.substr (0, eol);
            pending.erase (0, eol + 1);
            // The offsets 7 and 6 skip "colour " and "flash ". A flash count replaces what is left
            // of an earlier one and is at least 1, so "flash 0" and "flash x" both give one white
            // frame. Unknown lines are ignored.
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

// Paints one BGRx frame and stamps it. The caller owns the returned buffer until it passes it on.
// A negative square means none.
GstBuffer* solidFrame (int width, int height, uint32_t rgb, int64_t square, GstClockTime pts, GstClockTime duration)
{
    // Widened before multiplying, so that a large picture does not overflow int.
    const size_t size = (size_t) width * (size_t) height * 4;
    GstBuffer* buffer = gst_buffer_new_allocate (nullptr, size, nullptr);
    GstMapInfo map;
    // BGRx puts blue first in memory: 0xff8000 becomes the bytes 00 80 ff ff, the last one being
    // padding.
    auto bgrx = [] (uint32_t c, uint8_t* px) {
        px[0] = (uint8_t) (c & 0xff);
        px[1] = (uint8_t) ((c >> 8) & 0xff);
        px[2] = (uint8_t) ((c >> 16) & 0xff);
        px[3] = 255;
    };
    if (gst_buffer_map (buffer, &map, GST_MAP_WRITE))
    {
        uint8_t px[4];
        bgrx (rgb, px);
        for (size_t i = 0; i < size; i += 4)
            std::memcpy (map.data + i, px, 4);
        // At 1280x720 the side is 240, left is (1280 - 240) / 2 = 520 and top is (720 - 240) / 2 =
        // 240. The & ~1 rounds odd results down to even ones.
        if (square >= 0)
        {
            // Even edges, so that the chroma planes hold the square's colour alone.
            const int side = (height / 3) & ~1, left = ((width - side) / 2) & ~1, top = ((height - side) / 2) & ~1;
            bgrx ((uint32_t) square, px);
            for (int y = top; y < top + side; ++y)
                for (int x = left; x < left + side; ++x)
                    std::memcpy (map.data + ((size_t) y * (size_t) width + (size_t) x) * 4, px, 4);
        }
        gst_buffer_unmap (buffer, &map);
    }
    GST_BUFFER_PTS (buffer) = pts;
    GST_BUFFER_DURATION (buffer) = duration;
    return buffer;
}

// The "Video/Source" node: it offers one format, drives its own graph and sends a frame when the
// program hands one over. Frames handed over while no consumer streams are dropped.
class Node
{
public:
    // Builds the loop and the stream, connects with the single format from the options and waits
    // until the node is placed. False means a step failed, the stream reported an error or ten
    // seconds went by. frameBytes is the size asked for each buffer, so no frame given to send may
    // be larger.
    bool start (const Options& o, int frameBytes, int stride)
    {
        // Set before the loop's thread starts, because offerBuffers and fill read both there
        // without taking the mutex.
        bytes = frameBytes;
        rowStride = stride;
        pw_init (nullptr, nullptr);
        loop = pw_thread_loop_new ("mirel-test-camera", nullptr);
        if (loop == nullptr)
            return false;
        auto* props = pw_properties_new (PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video",
                                         PW_KEY_MEDIA_CATEGORY, "Source", PW_KEY_MEDIA_ROLE, "Camera",
                                         PW_KEY_NODE_NAME, o.node.c_str(), PW_KEY_NODE_DESCRIPTION,
                                         o.description.c_str(), nullptr);
        // The stream keeps the address of this node for its callbacks, so the node must stay where
        // it is until stop has destroyed the stream. The stream also takes over props.
        stream = pw_stream_new_simple (pw_thread_loop_get_loop (loop), o.node.c_str(), props, &events(), this);
        if (stream == nullptr)
            return false;
        // The format pod is built inside this array and params points into it, so the array has to
        // live until pw_stream_connect has returned.
        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT (buffer, sizeof buffer);
        const spa_pod* params[1];
        if (o.format == "MJPG")
        {
            spa_video_info_mjpg info {};
            info.size = SPA_RECTANGLE ((uint32_t) o.width, (uint32_t) o.height);
            info.framerate = SPA_FRACTION ((uint32_t) o.fps, 1);
            params[0] = spa_format_video_mjpg_build (&b, SPA_PARAM_EnumFormat, &info);
        }
        else
        {
            spa_video_info_raw info {};
            info.format = o.format == "YUY2" ? SPA_VIDEO_FORMAT_YUY2 : SPA_VIDEO_FORMAT_NV12;
            info.size = SPA_RECTANGLE ((uint32_t) o.width, (uint32_t) o.height);
            info.framerate = SPA_FRACTION ((uint32_t) o.fps, 1);
            params[0] = spa_format_video_raw_build (&b, SPA_PARAM_EnumFormat, &info);
        }
        if (pw_thread_loop_start (loop) != 0)
            return false;
        // The loop's thread is running by now, so calls on the stream need its lock.
        pw_thread_loop_lock (loop);
        // DRIVER lets this stream start graph cycles, which send relies on when it triggers one.
        // MAP_BUFFERS has the buffers' memory mapped, so that fill can copy to a plain pointer.
        const int r = pw_stream_connect (stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                         (pw_stream_flags) (PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
        pw_thread_loop_unlock (loop);
        if (r < 0)
            return false;
        // The loop lock is already released here: the state callback runs with it held, so waiting
        // with it would keep the awaited change from arriving. An error state ends the wait early
        // and still returns false.
        std::unique_lock<std::mutex> lock (mutex);
        return placed.wait_for (lock, std::chrono::seconds (10), [this] { return state != PW_STREAM_STATE_CONNECTING
                                                                               && state != PW_STREAM_STATE_UNCONNECTED; })
               && state != PW_STREAM_STATE_ERROR;
    }

    // The thread is stopped first so that no callback runs while the stream is destroyed, and the
    // stream goes before the loop it was made on. The pointers are cleared, so a second call does
    // nothing.
    void stop()
    {
        if (loop != nullptr)
            pw_thread_loop_stop (loop);
        if (stream != nullptr)
            pw_stream_destroy (stream);
        if (loop != nullptr)
            pw_thread_loop_destroy (loop);
        stream = nullptr;
        loop = nullptr;
    }

    // Hands a frame over and asks the graph for a cycle in which it is sent.
    void send (const uint8_t* data, size_t size, uint64_t ptsNs)
    {
        {
            // One frame is kept at most: a new one replaces a frame that fill has not yet taken.
            // The data is copied, so the caller may unmap its buffer as soon as send returns.
            std::lock_guard<std::mutex> lock (mutex);
            if (state != PW_STREAM_STATE_STREAMING)
                return;
            pending.assign (data, data + size);
            pendingPts = ptsNs;
            hasPending = true;
        }
        // The mutex is released before this lock is taken. The loop's thread takes them the other
        // way round, holding its own lock when a callback asks for the mutex, so keeping both here
        // could deadlock.
        pw_thread_loop_lock (loop);
        pw_stream_trigger_process (stream);
        pw_thread_loop_unlock (loop);
    }

    // Asked by the main loop after each frame, since an error that comes after start has no other
    // way to reach it.
    bool failed()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return state == PW_STREAM_STATE_ERROR;
    }

private:
    // The stream keeps a pointer to this table, hence the static storage. The lambdas capture
    // nothing, so they convert to the C function pointers PipeWire expects, and self brings the
    // node back.
    static const pw_stream_events& events()
    {
        static const pw_stream_events e = [] {
            pw_stream_events ev {};
            ev.version = PW_VERSION_STREAM_EVENTS;
            ev.state_changed = [] (void* self, pw_stream_state, pw_stream_state now, const char*) {
                auto* node = static_cast<Node*> (self);
                std::lock_guard<std::mutex> lock (node->mutex);
                node->state = now;
                if (now != PW_STREAM_STATE_STREAMING)
                    node->hasPending = false; // a later consumer gets a fresh frame
                // Wakes start, which checks the new state itself; later changes find nobody
                // waiting.
                node->placed.notify_all();
            };
            // A null param means the format was taken away, and then there are no buffers to
            // describe.
            ev.param_changed = [] (void* self, uint32_t id, const spa_pod* param) {
                if (id == SPA_PARAM_Format && param != nullptr)
                    static_cast<Node*> (self)->offerBuffers();
            };
            ev.process = [] (void* self) { static_cast<Node*> (self)->fill(); };
            return ev;
        }();
        return e;
    }

    // Answers the agreed format with the buffers the node wants: 4 by default and 2 to 8 allowed,
    // each a single block holding the whole frame, so both NV12 planes lie in one piece. The data
    // type is a bit mask, one bit for each accepted kind of memory.
    void offerBuffers()
    {
        uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT (buffer, sizeof buffer);
        const spa_pod* params[2];
        params[0] = (const spa_pod*) spa_pod_builder_add_object (
            &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int (4, 2, 8),
            SPA_PARAM_BUFFERS_blocks, SPA_POD_Int (1), SPA_PARAM_BUFFERS_size, SPA_POD_Int (bytes),
            SPA_PARAM_BUFFERS_stride, SPA_POD_Int (rowStride), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int ((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)));
        // Asks for room for a header in each buffer; fill writes the time and the sequence number
        // there.
        params[1] = (const spa_pod*) spa_pod_builder_add_object (&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
                                                                 SPA_PARAM_META_type, SPA_POD_Id (SPA_META_Header),
                                                                 SPA_PARAM_META_size, SPA_POD_Int (sizeof (spa_meta_header)));
        pw_stream_update_params (stream, params, 2);
    }

    // On the loop's thread: the pending frame into a free buffer.
    void fill()
    {
        // Held through the copy, so that send can't replace the frame halfway.
        std::lock_guard<std::mutex> lock (mutex);
        if (! hasPending)
            return;
        pw_buffer* b = pw_stream_dequeue_buffer (stream);
        // With no free buffer hasPending stays true, and a later cycle can still send this frame
        // or a newer one. That is why the flag is cleared after the dequeue.
        if (b == nullptr)
            return;
        hasPending = false;
        spa_data& d = b->buffer->datas[0];
        // The buffer is queued again even though the frame doesn't fit, marked as empty: one that
        // is dequeued and kept would be lost to the stream.
        if (d.data == nullptr || d.maxsize < pending.size())
        {
            d.chunk->size = 0;
            pw_stream_queue_buffer (stream, b);
            return;
        }
        std::memcpy (d.data, pending.data(), pending.size());
        d.chunk->offset = 0;
        // The real length, which for a JPEG differs from frame to frame and lies below the
        // buffer's size.
        d.chunk->size = (uint32_t) pending.size();
        d.chunk->stride = rowStride;
        d.chunk->flags = 0;
        if (auto* h = (spa_meta_header*) spa_buffer_find_meta_data (b->buffer, SPA_META_Header, sizeof (spa_meta_header)))
        {
            h->flags = 0;
            h->pts = (int64_t) pendingPts;
            h->dts_offset = 0;
            // Counts the frames that got a header here, so held or dropped frames leave no gap in
            // the numbers.
            h->seq = sequence++;
        }
        pw_stream_queue_buffer (stream, b);
    }

    pw_thread_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    int bytes = 0, rowStride = 0;
    // Guards state, the pending frame with its time, and hasPending, which the main thread and the
    // loop's thread share.
    std::mutex mutex;
    std::condition_variable placed;
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
    std::vector<uint8_t> pending;
    uint64_t pendingPts = 0, sequence = 0;
    bool hasPending = false;
};
} // namespace

int main (int argc, char** argv)
{
    std::signal (SIGPIPE, SIG_IGN);
    Options o;
    if (! parse (argc, argv, o))
    {
        std::fprintf (stderr, "usage: mirel-test-camera --node NAME --description TEXT [--format NV12|YUY2|MJPG] "
                              "[--size WxH] [--fps N] [--colour RRGGBB] [--square RRGGBB] [--flash-at MS,...]\n");
        return 2;
    }
    GError* error = nullptr;
    if (! gst_init_check (nullptr, nullptr, &error))
    {
        std::fprintf (stderr, "mirel-test-camera: GStreamer is not available (%s)\n", error != nullptr ? error->message : "");
        return 1;
    }

    // jpegenc is fed I420; the other two formats leave videoconvert just as the node offers them.
    const std::string raw = o.format == "MJPG" ? "I420" : o.format;
    // format=time makes appsrc take the buffers' timestamps as times. sync=false hands the results
    // out at once, since the loop below already does the pacing.
    const std::string description
        = "appsrc name=src is-live=true format=time caps=video/x-raw,format=BGRx,width=" + std::to_string (o.width)
          + ",height=" + std::to_string (o.height) + ",framerate=" + std::to_string (o.fps) + "/1"
          + " ! videoconvert ! video/x-raw,format=" + raw
          + (o.format == "MJPG" ? ",colorimetry=1:4:0:0 ! jpegenc" : "") // JPEG holds full-range BT.601
          + " ! appsink name=out sync=false max-buffers=4";
    GstElement* pipeline = gst_parse_launch (description.c_str(), &error);
    if (pipeline == nullptr)
    {
        std::fprintf (stderr, "mirel-test-camera: %s\n", error != nullptr ? error->message : "no pipeline");
        return 1;
    }
    // Both lookups return a reference of their own, released at the end of main.
    GstElement* src = gst_bin_get_by_name (GST_BIN (pipeline), "src");
    GstElement* out = gst_bin_get_by_name (GST_BIN (pipeline), "out");
    if (gst_element_set_state (pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    {
        std::fprintf (stderr, "mirel-test-camera: the pipeline does not play\n");
        return 1;
    }

    // Raw frames in GStreamer's default layout, which the consumer's pipewiresrc assumes; a JPEG
    // of a solid picture is far smaller than this bound.
    GstVideoInfo layout;
    gst_video_info_init (&layout);
    gst_video_info_set_format (&layout, o.format == "YUY2" ? GST_VIDEO_FORMAT_YUY2 : GST_VIDEO_FORMAT_NV12,
                               (guint) o.width, (guint) o.height);
    const bool jpeg = o.format == "MJPG";
    Node node;
    // For 1280x720, NV12 takes 1382400 bytes with a stride of 1280 and YUY2 1843200 with 2560. The
    // JPEG bound is 1843200 + 65536 = 1908736, and its stride is 0 because compressed data has no
    // rows.
    if (! node.start (o, jpeg ? o.width * o.height * 2 + 65536 : (int) GST_VIDEO_INFO_SIZE (&layout),
                      jpeg ? 0 : GST_VIDEO_INFO_PLANE_STRIDE (&layout, 0)))
    {
        std::fprintf (stderr, "mirel-test-camera: the PipeWire node does not start\n");
        return 1;
    }

    Steering steering;
    // Set before the command thread exists, so the starting colour can't overwrite one that was
    // sent early.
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
        // Each frame has a fixed time counted from start, so a slow round delays its own frame
        // without shifting the later ones. n also counts held frames, and the timestamps therefore
        // keep pace with the clock.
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
        // The frame length is rounded down to whole nanoseconds: at 30 fps it is 33333333, so
        // frame 15 lies at 499 ms and a flash asked for at 500 falls on frame 16, at 533 ms.
        const long nowMs = (long) (n * duration / GST_MSECOND);
        int frames = steering.flashFrames.load();
        // Takes one flash off the count. If a command changes the count in between, the exchange
        // fails and loads the new value into frames, so the command isn't lost. Afterwards frames
        // holds the count before the decrement, and above 0 means this frame is white.
        while (frames > 0 && ! steering.flashFrames.compare_exchange_weak (frames, frames - 1))
        {
        }
        bool white = frames > 0;
        // All times that are due go into one white frame: at 30 fps, 500 and 510 both end in frame
        // 16. The set is sorted, so its first entry is the earliest.
        while (! flashes.empty() && *flashes.begin() <= nowMs)
        {
            flashes.erase (flashes.begin());
            white = true;
        }
        if (steering.held && ! white)
            continue;
        GstBuffer* frame = solidFrame (o.width, o.height, white ? 0xffffffu : steering.colour.load(), white ? -1 : o.square, n * duration,
                                        duration);
        // The push takes over the frame, whatever it returns, so there is no unref here.
        if (gst_app_src_push_buffer (GST_APP_SRC (src), frame) != GST_FLOW_OK)
            break;
        // Waits a second at most for the converted frame; without one, this round sends nothing.
        if (GstSample* sample = gst_app_sink_try_pull_sample (GST_APP_SINK (out), GST_SECOND))
        {
            GstBuffer* made = gst_sample_get_buffer (sample);
            GstMapInfo map;
            if (made != nullptr && gst_buffer_map (made, &map, GST_MAP_READ))
            {
                node.send (map.data, map.size, GST_BUFFER_PTS_IS_VALID (made) ? GST_BUFFER_PTS (made) : n * duration);
                gst_buffer_unmap (made, &map);
            }
            gst_sample_unref (sample);
        }
        if (node.failed())
        {
            std::fprintf (stderr, "mirel-test-camera: the PipeWire node failed\n");
            exitCode = 1;
            break;
        }
    }
    gst_object_unref (bus);
    node.stop();
    // A pipeline has to be in the NULL state before its last reference is dropped.
    gst_element_set_state (pipeline, GST_STATE_NULL);
    gst_object_unref (out);
    gst_object_unref (src);
    gst_object_unref (pipeline);
    return exitCode;
}
