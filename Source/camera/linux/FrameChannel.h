#pragma once

// The frame channel: the program's composed picture for every process that shows "Mirel Camera".
// One file in the user's runtime folder, mapped shared: a 4,096-byte header and three NV12 slots.
// Plain C++17 and POSIX: the camera program's reader links it without JUCE.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mrcam::lx
{
constexpr std::uint32_t frameChannelMagic = 0x4643524D; // "MRCF"
constexpr std::uint32_t frameChannelVersion = 1;
constexpr std::uint32_t frameChannelHeaderBytes = 4096;
constexpr std::uint32_t frameChannelSlotCount = 3;
constexpr std::uint32_t frameChannelMaxPixels = 2073600;
constexpr std::uint32_t frameChannelSlotBytes = frameChannelMaxPixels * 3 / 2;
constexpr std::size_t frameChannelFileBytes = std::size_t (frameChannelHeaderBytes)
                                              + std::size_t (frameChannelSlotCount) * frameChannelSlotBytes;
constexpr std::int64_t frameChannelClockFrequency = 1000000000; // CLOCK_MONOTONIC nanoseconds
constexpr std::uint32_t frameChannelFormatNv12 = 1;
constexpr std::uint32_t writerRunning = 1;
constexpr std::uint32_t writerStopped = 2;

// One slot's descriptor (32 bytes).
struct FrameChannelSlotDescriptor
{
    std::int64_t seqStamp;  // 0 while the slot is filled, else the frame's sequence (atomic)
    std::int64_t frameQpc;  // the frame's time stamp (atomic)
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t format;   // 1 = NV12
    std::uint32_t byteCount; // width × height × 3 / 2
};

// The header at the start of the file. Little-endian, the same for every reader.
struct FrameChannelHeader
{
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t headerBytes;
    std::uint32_t slotCount;
    std::uint32_t slotBytes;
    std::uint32_t maxPixels;
    std::uint32_t writerPid;
    std::uint32_t writerState;        // 0 never opened, 1 running, 2 stopped
    std::int64_t latestSeq;           // newest complete frame, 0 = none (atomic; its low half is the futex)
    std::int64_t writerActivityQpc;   // the writer's open or latest publish (atomic)
    std::int64_t readerHeartbeatQpc;  // a reader's latest delivered frame (atomic)
    std::int64_t qpcFrequency;
    std::uint32_t latestWidth;
    std::uint32_t latestHeight;
    std::uint32_t latestFormat;
    std::uint32_t reserved;
    std::int64_t latestFrameQpc;      // (atomic)
    FrameChannelSlotDescriptor slots[frameChannelSlotCount];
    std::uint8_t reservedTail[3912];

    // The six fixed fields hold this layout's values.
    bool isValid() const;
};

static_assert (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the channel's fields are little-endian");
static_assert (sizeof (FrameChannelSlotDescriptor) == 32);
static_assert (offsetof (FrameChannelSlotDescriptor, seqStamp) == 0);
static_assert (offsetof (FrameChannelSlotDescriptor, frameQpc) == 8);
static_assert (offsetof (FrameChannelSlotDescriptor, width) == 16);
static_assert (offsetof (FrameChannelSlotDescriptor, height) == 20);
static_assert (offsetof (FrameChannelSlotDescriptor, format) == 24);
static_assert (offsetof (FrameChannelSlotDescriptor, byteCount) == 28);
static_assert (offsetof (FrameChannelHeader, magic) == 0);
static_assert (offsetof (FrameChannelHeader, version) == 4);
static_assert (offsetof (FrameChannelHeader, headerBytes) == 8);
static_assert (offsetof (FrameChannelHeader, slotCount) == 12);
static_assert (offsetof (FrameChannelHeader, slotBytes) == 16);
static_assert (offsetof (FrameChannelHeader, maxPixels) == 20);
static_assert (offsetof (FrameChannelHeader, writerPid) == 24);
static_assert (offsetof (FrameChannelHeader, writerState) == 28);
static_assert (offsetof (FrameChannelHeader, latestSeq) == 32);
static_assert (offsetof (FrameChannelHeader, writerActivityQpc) == 40);
static_assert (offsetof (FrameChannelHeader, readerHeartbeatQpc) == 48);
static_assert (offsetof (FrameChannelHeader, qpcFrequency) == 56);
static_assert (offsetof (FrameChannelHeader, latestWidth) == 64);
static_assert (offsetof (FrameChannelHeader, latestHeight) == 68);
static_assert (offsetof (FrameChannelHeader, latestFormat) == 72);
static_assert (offsetof (FrameChannelHeader, reserved) == 76);
static_assert (offsetof (FrameChannelHeader, latestFrameQpc) == 80);
static_assert (offsetof (FrameChannelHeader, slots) == 88);
static_assert (offsetof (FrameChannelHeader, reservedTail) == 184);
static_assert (sizeof (FrameChannelHeader) == frameChannelHeaderBytes);
static_assert (frameChannelFileBytes == 9335296);
static_assert (frameChannelSlotBytes == 3110400);

// $XDG_RUNTIME_DIR/MirelCamera.Frames.v1; empty when the variable is not set (or not absolute).
std::string frameChannelPath();

// CLOCK_MONOTONIC in nanoseconds: the channel's time stamps, the same in every process.
std::int64_t frameChannelNow();

// Tests only: called by every reader between its first read of a slot's stamp and the re-check
// (to change the slot there); null otherwise.
void setReaderStampCheckHook (void (*hook) (void* context), void* context);

// The program's one writer.
class FrameChannelWriter
{
public:
    FrameChannelWriter() = default;
    ~FrameChannelWriter();

    // Creates or adopts the file (only this user's, 0600) and takes the single-writer lock. A
    // valid header keeps its sequence. False with the reason in error.
    bool open (std::string* error = nullptr);
    // Copies one NV12 frame into slot (latestSeq + 1) mod 3 and wakes the readers. timeStamp in
    // nanoseconds of frameChannelNow, 0 = now. False (nothing touched) for a frame out of bounds.
    bool publish (const std::uint8_t* luma, std::int32_t lumaStride, const std::uint8_t* chroma, std::int32_t chromaStride,
                  std::int32_t width, std::int32_t height, std::int64_t timeStamp = 0);
    // Marks the writer stopped, wakes the readers, unmaps and releases the lock. The file stays.
    void close();

    bool isOpen() const { return header != nullptr; }
    // The mapped header while open (for the sink's timing report and tests), else null.
    const FrameChannelHeader* mappedHeader() const { return header; }

private:
    int fd = -1;
    FrameChannelHeader* header = nullptr;
    std::uint8_t* slotArea = nullptr;

    FrameChannelWriter (const FrameChannelWriter&) = delete;
    FrameChannelWriter& operator= (const FrameChannelWriter&) = delete;
};

// A frame in the channel as a reader found it; the planes point into the mapping.
struct FrameChannelView
{
    std::int64_t seq = 0;
    std::int64_t frameQpc = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::uint8_t* luma = nullptr;   // width × height bytes, stride = width
    const std::uint8_t* chroma = nullptr; // height / 2 rows of width bytes, right after the luma
    std::size_t byteCount() const { return std::size_t (width) * std::size_t (height) * 3 / 2; }
};

// A reader in any process. Read-only: it writes nothing. With heartbeat: the header page is
// mapped read-write for the heartbeat word alone (the camera program's reader).
class FrameChannelReader
{
public:
    enum class Access
    {
        readOnly,
        heartbeat
    };

    FrameChannelReader() = default;
    ~FrameChannelReader();

    // Opens the existing file (this user's, no group or other bits) and checks its header. Opening
    // an open reader succeeds at once. False with the reason in error; nothing stays mapped then.
    bool open (Access access = Access::readOnly, std::string* error = nullptr);
    void close();
    bool isOpen() const { return header != nullptr; }

    std::int64_t latestSeq() const;
    std::uint32_t writerState() const;
    // Nanoseconds since the writer's open or latest publish.
    std::int64_t writerActivityAge() const;
    // The time of the writer's open or latest publish (frameChannelNow); 0 when closed or unknown.
    std::int64_t writerActivity() const;
    std::int64_t readerHeartbeat() const;

    // True when a frame newer than seq is there, at once or within timeoutMs. Also ends early when
    // the writer's state changes (a close wakes every waiter).
    bool waitNewer (std::int64_t seq, int timeoutMs) const;

    // The newest complete frame under the stamp check; false when there is none or it is being
    // written. The planes stay valid to read; stillStamped tells afterwards whether they were
    // overwritten meanwhile.
    bool peekNewest (FrameChannelView& view) const;
    bool stillStamped (const FrameChannelView& view) const;
    // peekNewest, a copy of the frame's bytes (luma then chroma) into `into` (grown only) and the
    // re-check: false when there was none or the copy was torn (then into holds garbage).
    bool copyNewest (std::vector<std::uint8_t>& into, FrameChannelView& view) const;

    // Stores now as the time a frame was delivered; only a heartbeat reader does.
    void heartbeat();

private:
    int fd = -1;
    FrameChannelHeader* header = nullptr;
    const std::uint8_t* slotArea = nullptr;
    bool writableHeader = false;

    FrameChannelReader (const FrameChannelReader&) = delete;
    FrameChannelReader& operator= (const FrameChannelReader&) = delete;
};
} // namespace mrcam::lx
