#pragma once

#include <cstdint>
#include <memory>

namespace mrcam
{
enum class FrameFormat : std::uint8_t
{
    nv12, // the Y plane, then the interleaved UV plane at half height
    bgra, // bytes B, G, R, A
    r8    // one byte a pixel
};

// The camera's 2-byte colour tag. Untagged (both 0) is limited-range BT.709.
struct FrameColourTag
{
    std::uint8_t fullRange = 0;
    std::uint8_t bt601 = 0;

    bool operator== (const FrameColourTag& other) const
    {
        return fullRange == other.fullRange && bt601 == other.bt601;
    }
};
static_assert (sizeof (FrameColourTag) == 2);

// A picture in memory. Its planes are allocated once; every row starts 32-byte aligned and each
// stride is at least the plane's row. Whoever fills it calls markFilled, which gives it a new
// serial: caches key on the serial, never on the address. Once handed out (as a FrameRef) it is
// read only.
class Frame
{
public:
    // NV12 needs an even width and height. A size that is not positive makes an empty frame.
    Frame (FrameFormat format, int width, int height);
    ~Frame();

    Frame (const Frame&) = delete;
    Frame& operator= (const Frame&) = delete;

    FrameFormat format() const noexcept { return frameFormat; }
    int width() const noexcept { return frameWidth; }
    int height() const noexcept { return frameHeight; }
    bool isEmpty() const noexcept { return frameWidth <= 0 || frameHeight <= 0; }

    int planeCount() const noexcept { return frameFormat == FrameFormat::nv12 ? 2 : 1; }
    // Bytes between the starts of two rows of a plane (0 for a plane the format lacks).
    int stride (int planeIndex) const noexcept;
    // Rows of a plane (NV12's UV plane: half the height).
    int planeRows (int planeIndex) const noexcept;
    const std::uint8_t* plane (int planeIndex) const noexcept;
    std::uint8_t* writablePlane (int planeIndex) noexcept;

    FrameColourTag colourTag() const noexcept { return tag; }
    void setColourTag (FrameColourTag newTag) noexcept { tag = newTag; }

    // New for every fill, unique in the process; never 0.
    std::uint64_t serial() const noexcept { return fillSerial; }
    void markFilled() noexcept;

private:
    FrameFormat frameFormat;
    int frameWidth = 0, frameHeight = 0;
    int strides[2] {};
    std::uint8_t* planes[2] {};
    std::uint8_t* storage = nullptr;
    FrameColourTag tag;
    std::uint64_t fillSerial = 0;
};
} // namespace mrcam
