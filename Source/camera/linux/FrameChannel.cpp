/*
 * Passes NV12 frames from one writer process to any number of readers through a shared mapped
 * file, without a lock between them. The writer fills the slots in turn and brackets each fill
 * with the slot's sequence stamp: 0 before the first byte, the frame's number after the last. It
 * then advances latestSeq, which is also the futex that readers sleep on. A reader takes the slot
 * of latestSeq, reads it and checks the stamp again, dropping the frame if it changed. The order
 * of the atomic stores and fences is therefore part of the protocol, and both sides must keep it.
 */
#include "camera/linux/FrameChannel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace mrcam::lx
{
namespace
{
constexpr int seqCst = __ATOMIC_SEQ_CST;

// The header's fields are plain integers in memory shared between processes, so the compiler's
// atomic builtins are used on them instead of std::atomic members.
template <typename T>
T load (const T& field)
{
    return __atomic_load_n (&field, seqCst);
}

template <typename T>
void store (T& field, T value)
{
    __atomic_store_n (&field, value, seqCst);
}

template <typename T>
T exchange (T& field, T value)
{
    return __atomic_exchange_n (&field, value, seqCst);
}

void fullFence() { std::atomic_thread_fence (std::memory_order_seq_cst); }

// The futex word: the low 32 bits of latestSeq (little-endian, so at its own address).
std::uint32_t* futexWord (FrameChannelHeader* header)
{
    return reinterpret_cast<std::uint32_t*> (&header->latestSeq);
}

// Uses plain FUTEX_WAKE, not the private variant, because the waiters are in other processes. The
// wait in waitNewer must stay non-private as well, or the two would not meet.
void wakeAll (FrameChannelHeader* header)
{
    ::syscall (SYS_futex, futexWord (header), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

std::string errnoText (int error) { return std::strerror (error); }

// The file must be this user's own regular file without group or other bits.
bool isOwnPrivateFile (int fd, const std::string& path, std::string& error, struct stat& info)
{
    // Examines the open descriptor, not the path, so the answer holds for the very file that will
    // be mapped even if the name is replaced meanwhile.
    if (::fstat (fd, &info) != 0)
    {
        error = "could not read the frame channel file (" + path + "): " + errnoText (errno);
        return false;
    }
    // The mask 077 covers all group and other bits: mode 0640 leaves 040 and is refused, 0600
    // leaves 0 and passes.
    if (! S_ISREG (info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    {
        error = "the frame channel file belongs to someone else (" + path + ")";
        return false;
    }
    return true;
}

void setError (std::string* out, const std::string& text)
{
    if (out != nullptr)
        *out = text;
}

// Opens the channel's file, never through a link (nor waiting on a FIFO), and keeps it only when
// it is this user's private regular file; -1 with the reason in error otherwise.
int openPrivateFile (const std::string& path, int flags, struct stat& info, std::string* error)
{
    const int file = ::open (path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (file < 0)
    {
        // Kept at once, since building the message strings may change errno. ELOOP is what
        // O_NOFOLLOW gives when the last part of the path is a symbolic link.
        const int failure = errno;
        if (failure == ENOENT && (flags & O_CREAT) == 0)
            setError (error, "no frame channel yet (" + path + ")");
        else if (failure == ELOOP)
            setError (error, "the frame channel file belongs to someone else (" + path + ")");
        else
            setError (error, "could not open the frame channel file (" + path + "): " + errnoText (failure));
        return -1;
    }
    std::string reason;
    if (! isOwnPrivateFile (file, path, reason, info))
    {
        ::close (file);
        setError (error, reason);
        return -1;
    }
    return file;
}

// Writes exactly the six fields that isValid compares; a field added to one belongs in the other.
void writeFixedFields (FrameChannelHeader* header)
{
    header->magic = frameChannelMagic;
    header->version = frameChannelVersion;
    header->headerBytes = frameChannelHeaderBytes;
    header->slotCount = frameChannelSlotCount;
    header->slotBytes = frameChannelSlotBytes;
    header->maxPixels = frameChannelMaxPixels;
}

// Packs the rows without padding, which lets readers take the width as the stride. For a width of
// 1280 and a stride of 1344, row 2 is read at 2688 and written at 2560. A stride equal to the
// width needs just one copy.
void copyPlane (std::uint8_t* to, const std::uint8_t* from, std::int32_t stride, std::int32_t width, std::int32_t rows)
{
    if (stride == width)
    {
        std::memcpy (to, from, std::size_t (width) * std::size_t (rows));
        return;
    }
    for (std::int32_t row = 0; row < rows; ++row)
        std::memcpy (to + std::size_t (row) * std::size_t (width), from + std::size_t (row) * std::size_t (stride),
                     std::size_t (width));
}
} // namespace

bool FrameChannelHeader::isValid() const
{
    return magic == frameChannelMagic && version == frameChannelVersion && headerBytes == frameChannelHeaderBytes
           && slotCount == frameChannelSlotCount && slotBytes == frameChannelSlotBytes && maxPixels == frameChannelMaxPixels;
}

std::string frameChannelPath()
{
    const char* folder = std::getenv ("XDG_RUNTIME_DIR");
    if (folder == nullptr || folder[0] != '/')
        return {};
    std::string path (folder);
    if (path.back() != '/')
        path += '/';
    return path + "MirelCamera.Frames.v1";
}

std::int64_t frameChannelNow()
{
    timespec now {};
    ::clock_gettime (CLOCK_MONOTONIC, &now);
    return std::int64_t (now.tv_sec) * 1000000000 + now.tv_nsec;
}

static const char* noRuntimeFolder = "no user runtime folder (XDG_RUNTIME_DIR is not set)";

// ---------------------------------------------------------------------------------------------
FrameChannelWriter::~FrameChannelWriter() { close(); }

bool FrameChannelWriter::open (std::string* error)
{
    // Reopening first gives up the old mapping and lock, so a failure further down leaves the
    // writer closed.
    close();
    const auto path = frameChannelPath();
    if (path.empty())
    {
        setError (error, noRuntimeFolder);
        return false;
    }
    struct stat info {};
    const int file = openPrivateFile (path, O_RDWR | O_CREAT, info, error);
    if (file < 0)
        return false;
    // Taken before the file is resized or its header touched, so a second writer is turned away
    // without disturbing the running channel. LOCK_NB makes it fail at once instead of waiting.
    if (::flock (file, LOCK_EX | LOCK_NB) != 0)
    {
        const int failure = errno;
        ::close (file);
        setError (error, failure == EWOULDBLOCK ? std::string ("the virtual camera is in use by another Mirel Studio")
                                                : "could not lock the frame channel file (" + path + "): " + errnoText (failure));
        return false;
    }
    // Judged by the size before ftruncate: a file just created has 0 bytes and counts as fresh.
    const bool fresh = std::size_t (info.st_size) < sizeof (FrameChannelHeader);
    if (std::size_t (info.st_size) != frameChannelFileBytes && ::ftruncate (file, off_t (frameChannelFileBytes)) != 0)
    {
        setError (error, "could not size the frame channel file (" + path + "): " + errnoText (errno));
        ::close (file);
        return false;
    }
    void* mapping = ::mmap (nullptr, frameChannelFileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (mapping == MAP_FAILED)
    {
        setError (error, "could not map the frame channel file (" + path + "): " + errnoText (errno));
        ::close (file);
        return false;
    }
    auto* mapped = static_cast<FrameChannelHeader*> (mapping);
    if (fresh || ! mapped->isValid())
    {
        // Clears from writerPid (offset 24) up to reservedTail (offset 184), so latestSeq and all
        // slot stamps become 0 and readers find no frame. The six fixed fields before offset 24
        // are written next.
        std::memset (reinterpret_cast<std::uint8_t*> (mapped) + 24, 0, 184 - 24);
        writeFixedFields (mapped);
    }
    mapped->qpcFrequency = frameChannelClockFrequency;
    store (mapped->writerPid, std::uint32_t (::getpid()));
    // The activity time goes in before the running state, so a reader that sees this change to
    // running does not find an older time with it.
    exchange (mapped->writerActivityQpc, frameChannelNow());
    fullFence();
    store (mapped->writerState, writerRunning);

    // The members are set only once everything has succeeded; isOpen and close go by them.
    fd = file;
    header = mapped;
    slotArea = static_cast<std::uint8_t*> (mapping) + frameChannelHeaderBytes;
    return true;
}

bool FrameChannelWriter::publish (const std::uint8_t* luma, std::int32_t lumaStride, const std::uint8_t* chroma,
                                  std::int32_t chromaStride, std::int32_t width, std::int32_t height, std::int64_t timeStamp)
{
    // NV12 has one chroma pair for each 2x2 pixels, hence the even sizes. The product is taken in
    // 64 bits so that it cannot overflow; 1920x1080 is 2,073,600 pixels, exactly the limit, and
    // passes.
    if (header == nullptr || luma == nullptr || chroma == nullptr || width <= 0 || height <= 0 || (width & 1) != 0
        || (height & 1) != 0 || std::int64_t (width) * height > std::int64_t (frameChannelMaxPixels) || lumaStride < width
        || chromaStride < width)
        return false;

    // With latestSeq 7, the new frame is 8 and goes to slot 8 % 3 = 2, while frame 7 stays
    // readable in slot 1. A slot is reused after three publishes, which is the time a reader has
    // for its frame.
    const std::int64_t n = load (header->latestSeq) + 1;
    const auto k = std::size_t (n % frameChannelSlotCount);
    auto& slot = header->slots[k];
    // Withdraws the slot's old frame before any of its bytes change; the fence keeps the pixel
    // writes behind it. Otherwise a reader could mix two frames and still find the old stamp.
    exchange (slot.seqStamp, std::int64_t (0));
    fullFence();

    std::uint8_t* to = slotArea + k * frameChannelSlotBytes;
    copyPlane (to, luma, lumaStride, width, height);
    // The chroma starts right after the actual luma, not at a fixed offset: at 1280x720 that is
    // byte 921,600 of the slot. peekNewest computes the same place.
    copyPlane (to + std::size_t (width) * std::size_t (height), chroma, chromaStride, width, height / 2);

    const std::int64_t stamp = timeStamp != 0 ? timeStamp : frameChannelNow();
    store (slot.byteCount, std::uint32_t (width) * std::uint32_t (height) * 3 / 2);
    store (slot.width, std::uint32_t (width));
    store (slot.height, std::uint32_t (height));
    store (slot.format, frameChannelFormatNv12);
    exchange (slot.frameQpc, stamp);
    fullFence();
    // Stamped only when the pixels and the descriptor are complete, as the stamp tells readers
    // that both belong to frame n.
    exchange (slot.seqStamp, n);

    store (header->latestWidth, std::uint32_t (width));
    store (header->latestHeight, std::uint32_t (height));
    store (header->latestFormat, frameChannelFormatNv12);
    exchange (header->latestFrameQpc, stamp);
    store (header->writerState, writerRunning);
    // Comes after the slot's stamp, so a reader led here by the new number finds the slot
    // finished, and before the wake, so woken readers see the number changed.
    exchange (header->latestSeq, n);
    exchange (header->writerActivityQpc, frameChannelNow());
    wakeAll (header);
    return true;
}

void FrameChannelWriter::close()
{
    if (header != nullptr)
    {
        // Stored before the wake: a woken waitNewer finds no newer frame, then sees the changed
        // state and returns. The mapping may go only after the last access to the header.
        store (header->writerState, writerStopped);
        fullFence();
        wakeAll (header);
        ::munmap (header, frameChannelFileBytes);
        header = nullptr;
        slotArea = nullptr;
    }
    if (fd >= 0)
    {
        ::close (fd); // releases the lock
        fd = -1;
    }
}

// ---------------------------------------------------------------------------------------------
FrameChannelReader::~FrameChannelReader() { close(); }

bool FrameChannelReader::open (Access access, std::string* error)
{
    // An open reader keeps the access it was opened with, whatever is asked for now; changing it
    // takes a close first.
    if (header != nullptr)
        return true;
    const auto path = frameChannelPath();
    if (path.empty())
    {
        setError (error, noRuntimeFolder);
        return false;
    }
    const bool writable = access == Access::heartbeat;
    struct stat info {};
    const int file = openPrivateFile (path, writable ? O_RDWR : O_RDONLY, info, error);
    if (file < 0)
        return false;
    // A shorter file would fault on the first access past its end.
    if (std::size_t (info.st_size) < frameChannelFileBytes)
    {
        ::close (file);
        setError (error, "the frame channel file is not a frame channel (" + path + ")");
        return false;
    }
    // Header and slots are mapped separately so that a heartbeat reader can write to the header
    // page while the pixels stay read-only for it.
    void* headerMapping = ::mmap (nullptr, frameChannelHeaderBytes, writable ? PROT_READ | PROT_WRITE : PROT_READ,
                                  MAP_SHARED, file, 0);
    if (headerMapping == MAP_FAILED)
    {
        setError (error, "could not map the frame channel file (" + path + "): " + errnoText (errno));
        ::close (file);
        return false;
    }
    auto* mapped = static_cast<FrameChannelHeader*> (headerMapping);
    // A failed check undoes the mapping and the descriptor, so open can simply be tried again
    // later, for instance once a writer has set up the file.
    if (! mapped->isValid())
    {
        ::munmap (headerMapping, frameChannelHeaderBytes);
        ::close (file);
        setError (error, "the frame channel file is not a frame channel (" + path + ")");
        return false;
    }
    void* slotMapping = ::mmap (nullptr, frameChannelFileBytes - frameChannelHeaderBytes, PROT_READ, MAP_SHARED, file,
                                off_t (frameChannelHeaderBytes));
    if (slotMapping == MAP_FAILED)
    {
        setError (error, "could not map the frame channel file (" + path + "): " + errnoText (errno));
        ::munmap (headerMapping, frameChannelHeaderBytes);
        ::close (file);
        return false;
    }
    fd = file;
    header = mapped;
    slotArea = static_cast<const std::uint8_t*> (slotMapping);
    writableHeader = writable;
    return true;
}

// Can be called repeatedly: the null header and the descriptor of -1 make a second call do
// nothing. Views from peekNewest point into the slot mapping and must not be used afterwards.
void FrameChannelReader::close()
{
    if (header != nullptr)
    {
        ::munmap (const_cast<std::uint8_t*> (slotArea), frameChannelFileBytes - frameChannelHeaderBytes);
        ::munmap (header, frameChannelHeaderBytes);
        header = nullptr;
        slotArea = nullptr;
    }
    if (fd >= 0)
    {
        ::close (fd);
        fd = -1;
    }
    writableHeader = false;
}

namespace
{
std::atomic<void (*) (void*)> stampCheckHook { nullptr };
std::atomic<void*> stampCheckContext { nullptr };
} // namespace

void setReaderStampCheckHook (void (*hook) (void* context), void* context)
{
    stampCheckContext.store (context);
    stampCheckHook.store (hook);
}

std::int64_t FrameChannelReader::latestSeq() const { return header != nullptr ? load (header->latestSeq) : 0; }
std::uint32_t FrameChannelReader::writerState() const { return header != nullptr ? load (header->writerState) : 0; }
std::int64_t FrameChannelReader::readerHeartbeat() const
{
    return header != nullptr ? load (header->readerHeartbeatQpc) : 0;
}

std::int64_t FrameChannelReader::writerActivity() const
{
    return header != nullptr ? load (header->writerActivityQpc) : 0;
}

std::int64_t FrameChannelReader::writerActivityAge() const
{
    return header != nullptr ? frameChannelNow() - load (header->writerActivityQpc) : 0;
}

// Works with an absolute deadline, so early wakes do not lengthen the total wait.
bool FrameChannelReader::waitNewer (std::int64_t seq, int timeoutMs) const
{
    if (header == nullptr)
        return false;
    const std::int64_t deadline = frameChannelNow() + std::int64_t (timeoutMs) * 1000000;
    // Compared with the state on entry, not with writerRunning, so a reader may also wait on a
    // stopped channel for a writer to start.
    const std::uint32_t stateAtStart = load (header->writerState);
    for (;;)
    {
        // The word waited on is what was just read, so a reinitialised channel (a lower sequence)
        // waits too instead of finding the word changed over and over.
        const std::int64_t latest = load (header->latestSeq);
        // The frame is checked before the state, so a frame published just before the writer
        // stopped is still reported.
        if (latest > seq)
            return true;
        if (load (header->writerState) != stateAtStart)
            return false;
        const std::int64_t left = deadline - frameChannelNow();
        if (left <= 0)
            return false;
        // The wait is relative and split into seconds and nanoseconds: 1,500,000,000 ns left
        // becomes 1 s and 500,000,000 ns.
        timespec wait { time_t (left / 1000000000), long (left % 1000000000) };
        // The kernel sleeps only if the word still equals the low half of latest. A publish
        // between the load and this call therefore gives EAGAIN and another round, not a missed
        // wake.
        const long result = ::syscall (SYS_futex, futexWord (header), FUTEX_WAIT, std::uint32_t (latest), &wait, nullptr, 0);
        // The excepted errors are normal ends of a wait. On any other the futex is not usable, so
        // a pause of at most 5 ms turns the loop into polling instead of a busy spin.
        if (result != 0 && errno != EAGAIN && errno != EINTR && errno != ETIMEDOUT)
            std::this_thread::sleep_for (std::chrono::nanoseconds (std::min<std::int64_t> (left, 5000000)));
    }
}

bool FrameChannelReader::peekNewest (FrameChannelView& view) const
{
    if (header == nullptr)
        return false;
    const std::int64_t s = load (header->latestSeq);
    if (s <= 0)
        return false;
    const auto k = std::size_t (s % frameChannelSlotCount);
    const auto& slot = header->slots[k];
    // A different stamp means the writer has since begun to refill the slot; the caller just tries
    // again later.
    if (load (slot.seqStamp) != s)
        return false;
    const std::uint32_t width = load (slot.width);
    const std::uint32_t height = load (slot.height);
    const std::uint32_t format = load (slot.format);
    const std::int64_t frameQpc = load (slot.frameQpc);
    if (auto* hook = stampCheckHook.load (std::memory_order_relaxed))
        hook (stampCheckContext.load());
    // Keeps the descriptor reads ahead of the second look at the stamp. An unchanged stamp then
    // shows that the width, height, format and time belong to the same frame.
    fullFence();
    if (load (slot.seqStamp) != s)
        return false;
    // The values come from shared memory, so publish's limits are applied again before they become
    // pointers and sizes. Within them, both planes fit into the slot and the casts to signed 32
    // bits lose nothing.
    if (format != frameChannelFormatNv12 || width == 0 || height == 0 || (width & 1) != 0 || (height & 1) != 0
        || std::uint64_t (width) * height > frameChannelMaxPixels)
        return false;
    view.seq = s;
    view.frameQpc = frameQpc;
    view.width = std::int32_t (width);
    view.height = std::int32_t (height);
    view.luma = slotArea + k * frameChannelSlotBytes;
    view.chroma = view.luma + std::size_t (width) * height;
    return true;
}

// To be called after the pixels have been read; the fence keeps those reads ahead of the check.
// For frame 8 in slot 2 the answer turns false as soon as frame 11 starts to fill that slot.
bool FrameChannelReader::stillStamped (const FrameChannelView& view) const
{
    if (header == nullptr || view.seq <= 0)
        return false;
    fullFence();
    return load (header->slots[std::size_t (view.seq % frameChannelSlotCount)].seqStamp) == view.seq;
}

bool FrameChannelReader::copyNewest (std::vector<std::uint8_t>& into, FrameChannelView& view) const
{
    if (! peekNewest (view))
        return false;
    const auto bytes = view.byteCount();
    // The buffer is reused from frame to frame and may be larger than this one, so callers should
    // go by view.byteCount(), not by the vector's size.
    if (into.size() < bytes)
        into.resize (bytes);
    std::memcpy (into.data(), view.luma, bytes);
    return stillStamped (view);
}

void FrameChannelReader::heartbeat()
{
    // A store through the read-only mapping would crash the process, so a readOnly reader does
    // nothing here.
    if (header != nullptr && writableHeader)
        exchange (header->readerHeartbeatQpc, frameChannelNow());
}
} // namespace mrcam::lx
