/*
 * Allocates one aligned block per picture, lays the planes out in it and stamps each fill with a
 * process-wide serial. The constructor settles size, strides and plane pointers once, and the
 * accessors answer 0 or null for a plane that is not there. An unusable size leaves sizes, strides
 * and pointers zero, so an empty frame goes through the same accessors and destructor.
 */
#include "camera/Frame.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace mrcam
{
namespace
{
constexpr int rowAlignment = 32;

int alignedRow (int bytes)
{
    // Rounds up to a multiple of 32: 1922 gives 1953 / 32 = 61, so 1952.
    return (bytes + rowAlignment - 1) / rowAlignment * rowAlignment;
}

std::uint64_t nextSerial()
{
    static std::atomic<std::uint64_t> last { 0 };
    // Relaxed order is enough as only uniqueness matters; adding 1 keeps 0 free.
    return last.fetch_add (1, std::memory_order_relaxed) + 1;
}
} // namespace

Frame::Frame (FrameFormat format, int width, int height) : frameFormat (format)
{
    const bool evenNeeded = format == FrameFormat::nv12;
    if (width > 0 && height > 0 && ! (evenNeeded && ((width | height) & 1) != 0))
    {
        frameWidth = width;
        frameHeight = height;
        strides[0] = alignedRow (format == FrameFormat::bgra ? 4 * width : width);
        if (format == FrameFormat::nv12)
            strides[1] = alignedRow (width);
        const auto firstBytes = (std::size_t) strides[0] * (std::size_t) height;
        // aligned_alloc wants a multiple of the alignment. Both strides are one, and strides[1] is
        // 0 without a UV plane, so the sum fits too.
        const auto bytes = firstBytes + (std::size_t) strides[1] * (std::size_t) (height / 2);
        storage = static_cast<std::uint8_t*> (std::aligned_alloc (rowAlignment, bytes));
        if (storage == nullptr)
            throw std::bad_alloc();
        planes[0] = storage;
        if (format == FrameFormat::nv12)
            planes[1] = storage + firstBytes;
    }
    markFilled();
}

Frame::~Frame()
{
    std::free (storage);
}

int Frame::stride (int planeIndex) const noexcept
{
    return planeIndex >= 0 && planeIndex < 2 ? strides[planeIndex] : 0;
}

int Frame::planeRows (int planeIndex) const noexcept
{
    if (stride (planeIndex) == 0)
        return 0;
    return planeIndex == 0 ? frameHeight : frameHeight / 2;
}

const std::uint8_t* Frame::plane (int planeIndex) const noexcept
{
    return planeIndex >= 0 && planeIndex < 2 ? planes[planeIndex] : nullptr;
}

std::uint8_t* Frame::writablePlane (int planeIndex) noexcept
{
    return planeIndex >= 0 && planeIndex < 2 ? planes[planeIndex] : nullptr;
}

void Frame::markFilled() noexcept
{
    fillSerial = nextSerial();
}
} // namespace mrcam
