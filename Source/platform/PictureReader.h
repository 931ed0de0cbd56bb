#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mirel::platform
{
// A decoded picture: premultiplied ARGB (B G R A in memory), or an empty image and the reason.
struct PictureReadResult
{
    juce::Image image;
    juce::String error;
};

// Largest side and pixel count a picture may declare; checked from its header before decoding.
constexpr int maxPictureSide = 16384;
constexpr juce::int64 maxPicturePixels = 67108864;
// Largest picture file read at all.
constexpr juce::int64 maxPictureFileBytes = 256 * 1024 * 1024;

// Decodes the first frame of a PNG, JPEG, GIF, WebP, HEIC/HEIF, TIFF or BMP picture, told apart by
// its bytes (never by the file's name). Pixels are used as stored: no orientation metadata is
// applied and colour profiles are ignored. Safe on any thread.
PictureReadResult readPicture (const juce::File& file);
PictureReadResult readPicture (const void* data, size_t size);

struct FfmpegApi;
// The same with the FFmpeg functions given (BMP and GIF decode through them; tests hand in a partial set).
PictureReadResult readPicture (const void* data, size_t size, const FfmpegApi& ffmpeg);
} // namespace mirel::platform
