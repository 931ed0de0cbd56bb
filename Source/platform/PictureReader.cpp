/*
 * Turns the bytes of a picture file into a premultiplied ARGB image, or into a translated error
 * text. The public overloads lead to one function that tells the format from the leading bytes and
 * hands over to a reader for it; FFmpeg decodes BMP and GIF, a library of its own each other
 * format. The readers hold the size a file declares against the limits before they decode its
 * pixels. They work on a view of the caller's buffer, which must stay unchanged until the call
 * returns.
 */
#include "platform/PictureReader.h"

#include "platform/FfmpegLibrary.h"
#include "platform/Files.h"

#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

// The swscale header has no C++ guard of its own; without this its functions would get C++
// linkage.
extern "C"
{
#include <libswscale/swscale.h>
}

#include <cstring>
#include <mutex>

namespace mirel::platform
{
namespace
{
enum class Failure { cannotRead, notFound };
constexpr auto cannotRead = Failure::cannotRead;
constexpr auto notFound = Failure::notFound;

PictureReadResult failure (Failure why)
{
    return { {}, why == notFound ? TRANS ("file not found") : TRANS ("cannot read the picture") };
}

// Takes 64-bit values so that negative or huge header fields arrive unchanged and the product
// cannot wrap: 65535 x 65535 is already 4294836225. The sides are tested first, which bounds the
// product.
bool sizeAllowed (juce::int64 width, juce::int64 height)
{
    return width >= 1 && height >= 1 && width <= maxPictureSide && height <= maxPictureSide
           && width * height <= maxPicturePixels;
}

// A view that does not own its data. The number readers check no bounds: call has() for the range
// first.
struct Bytes
{
    const juce::uint8* data;
    size_t size;

    // Compares with what is left instead of adding, so a huge offset or count cannot wrap. With
    // size 10, offset 8 and count 4, 4 <= 2 fails.
    bool has (size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    bool startsWith (size_t offset, const char* text) const
    {
        // The length ends at the first zero byte, so a text with a zero inside is compared only up
        // to it.
        const auto n = std::strlen (text);
        return has (offset, n) && std::memcmp (data + offset, text, n) == 0;
    }
    juce::uint32 be16 (size_t at) const { return (juce::uint32) data[at] << 8 | data[at + 1]; }
    juce::uint32 le16 (size_t at) const { return (juce::uint32) data[at + 1] << 8 | data[at]; }
    juce::uint32 be32 (size_t at) const { return be16 (at) << 16 | be16 (at + 2); }
    // The top bit becomes the sign: four bytes of 0xff read as -1.
    juce::int32 le32 (size_t at) const { return (juce::int32) (le16 (at + 2) << 16 | le16 (at)); }
};

enum class Kind { unknown, png, jpeg, gif, webp, heif, tiff, bmp };

bool isHeifBrand (const Bytes& b, size_t at)
{
    for (auto* brand : { "heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs", "mif1", "msf1" })
        if (b.startsWith (at, brand))
            return true;
    return false;
}

// Goes by content alone, never by a file name. A match is only a first sorting; the reader chosen
// still decides whether the data is valid.
Kind kindOf (const Bytes& b)
{
    if (b.startsWith (0, "\x89PNG\r\n\x1a\n"))
        return Kind::png;
    if (b.startsWith (0, "\xff\xd8\xff"))
        return Kind::jpeg;
    if (b.startsWith (0, "GIF87a") || b.startsWith (0, "GIF89a"))
        return Kind::gif;
    if (b.startsWith (0, "RIFF") && b.startsWith (8, "WEBP"))
        return Kind::webp;
    // The box holds its length at 0, "ftyp" at 4, the major brand at 8 and a minor version at 12,
    // so the compatible brands start at 16. A box length of 24 gives two of them, at 16 and 20.
    if (b.startsWith (4, "ftyp") && b.has (0, 16))
    {
        // The major brand, then the compatible brands up to the box's end.
        const auto boxEnd = std::min ((size_t) b.be32 (0), b.size);
        if (isHeifBrand (b, 8))
            return Kind::heif;
        for (size_t at = 16; at + 4 <= boxEnd; at += 4)
            if (isHeifBrand (b, at))
                return Kind::heif;
        return Kind::unknown;
    }
    // The "MM" texts compare as those two letters only, as startsWith stops at the zero. The next
    // line then asks for the zero byte of the version number, which is at 3 in little-endian files
    // and at 2 in big-endian ones.
    if (b.startsWith (0, "II*") || b.startsWith (0, "MM\0*") || b.startsWith (0, "II+") || b.startsWith (0, "MM\0+"))
        if (b.has (0, 4) && (b.data[3] == 0 || b.data[2] == 0))
            return Kind::tiff;
    if (b.startsWith (0, "BM"))
        return Kind::bmp;
    return Kind::unknown;
}

// The sizes the headers declare, read before anything is decoded.
bool pngSizeAllowed (const Bytes& b)
{
    // After the 8-byte signature come the chunk length, the name at 12, the width at 16 and the
    // height at 20; the range checked covers bytes 8 to 23.
    return b.has (8, 16) && b.startsWith (12, "IHDR") && sizeAllowed (b.be32 (16), b.be32 (20));
}

// Walks the marker segments that follow the two-byte start marker until the first frame header,
// which holds the size. Data that ends before one is refused.
bool jpegSizeAllowed (const Bytes& b)
{
    size_t at = 2;
    while (b.has (at, 4))
    {
        if (b.data[at] != 0xff)
            return false;
        const auto marker = b.data[at + 1];
        // A marker may be preceded by extra 0xff bytes; moving one byte on tries the next as the
        // marker's start.
        if (marker == 0xff)
        {
            ++at;
            continue;
        }
        // These markers stand alone, with no length field to skip by.
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
        {
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)
            return false; // image data or its end before a frame header
        const auto length = b.be16 (at + 2);
        // 0xc0 to 0xcf are frame headers except for three: 0xc4 (Huffman tables), 0xc8 (reserved)
        // and 0xcc (arithmetic coding conditions).
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        // After the length come one byte of precision, then the height, then the width. With the
        // length's own two bytes that makes at least 7.
        if (frame)
            return length >= 7 && b.has (at + 4, 5) && sizeAllowed (b.be16 (at + 7), b.be16 (at + 5));
        // The length counts its own two bytes, so a smaller one is invalid. A segment at 2 with
        // length 16 puts the next marker at 20.
        if (length < 2)
            return false;
        at += 2 + length;
    }
    return false;
}

// Checks the logical screen and also the first frame, whose descriptor has a size of its own. A
// file without any frame is refused.
bool gifSizeAllowed (const Bytes& b)
{
    if (! b.has (0, 13) || ! sizeAllowed (b.le16 (6), b.le16 (8)))
        return false;
    size_t at = 13;
    // Skips the global colour table, 3 bytes for each of 2 to 256 colours: a size field of 7 gives
    // 768 bytes, so the blocks start at 781.
    if ((b.data[10] & 0x80) != 0)
        at += 3u * (2u << (b.data[10] & 7));
    while (b.has (at, 1))
    {
        const auto block = b.data[at];
        // An image descriptor: the left and top offsets come first, then the width at 5 and the
        // height at 7.
        if (block == 0x2c)
            return b.has (at, 10) && sizeAllowed (b.le16 (at + 5), b.le16 (at + 7));
        if (block != 0x21 || ! b.has (at, 2))
            return false;
        // Past the extension's introducer and label lie sub-blocks, each a length byte and that
        // many data bytes. A length of 4 moves 5 on; a zero length ends them and is stepped over
        // below.
        at += 2;
        while (b.has (at, 1) && b.data[at] != 0)
            at += 1u + b.data[at];
        ++at;
    }
    return false;
}

// A software image keeps its pixels in ordinary memory, which the decoders fill through a pointer
// and a line stride. It starts cleared.
juce::Image newPicture (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

// Adding 127 rounds to nearest: colour 200 at alpha 128 is 25600 / 255 = 100.39, stored as 100.
// Alpha 255 leaves the colour as it is, and no result exceeds the alpha.
void premultiply (juce::uint8* bgra)
{
    const auto a = (juce::uint32) bgra[3];
    for (int c = 0; c < 3; ++c)
        bgra[c] = (juce::uint8) ((bgra[c] * a + 127) / 255);
}

void premultiplyAll (juce::Image& image)
{
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
    {
        auto* row = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x)
            premultiply (row + 4 * x);
    }
}

// libpng's own reader: JUCE 7's PNG reader returns from libpng's error callback, which crashes on a
// damaged file.
PictureReadResult readPng (const Bytes& b)
{
    png_image png {};
    // libpng refuses the structure unless the version is filled in.
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, b.data, b.size) == 0)
        return failure (cannotRead);
    if (! sizeAllowed (png.width, png.height))
    {
        // Beginning the read allocated state inside png, which leaving early would leak.
        png_image_free (&png);
        return failure (cannotRead);
    }
    // libpng converts palette, grey and 16-bit pictures to this layout. Its alpha is not
    // premultiplied, hence the pass at the end.
    png.format = PNG_FORMAT_BGRA;
    auto image = newPicture ((int) png.width, (int) png.height);
    bool read = false;
    {
        // The block ends the write access before premultiplyAll opens the same pixels again.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        read = png_image_finish_read (&png, nullptr, pixels.data, pixels.lineStride, nullptr) != 0;
    }
    png_image_free (&png);
    if (! read)
        return failure (cannotRead);
    premultiplyAll (image);
    return { image, {} };
}

// libjpeg with an error exit that jumps back (JUCE 7's returns to libjpeg, which must not happen).
struct JpegErrors
{
    // Must stay the first member: libjpeg knows only this part, and the handlers cast its address
    // back to JpegErrors.
    jpeg_error_mgr manager {};
    std::jmp_buf jump {};
    bool cutShort = false;
};

[[noreturn]] void jpegFail (j_common_ptr c) { std::longjmp (reinterpret_cast<JpegErrors*> (c->err)->jump, 1); }

// Negative levels are warnings. When the data runs out, libjpeg only warns and carries on with an
// invented end marker, so this is where a cut file is noticed. Other messages are dropped, not
// printed.
void jpegMessage (j_common_ptr c, int level)
{
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegErrors*> (c->err)->cutShort = true;
}

// Where the decoded rows go: the picture is made once the header gives the size.
struct JpegTarget
{
    juce::Image image;
    std::unique_ptr<juce::Image::BitmapData> pixels;
};

// Plain C inside: nothing with a destructor lives between the jump and its target.
bool decodeJpeg (const Bytes& b, JpegTarget& target)
{
    // Zeroed, so that the destroy call in the jump branch finds nothing to free if creation itself
    // fails.
    jpeg_decompress_struct jpeg {};
    JpegErrors errors;
    // Set before creation, which can already report an error.
    jpeg.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.emit_message = jpegMessage;
    // Returns 0 when first called; jpegFail comes back here with 1. It has to precede the first
    // libjpeg call that can fail.
    if (setjmp (errors.jump) != 0)
    {
        jpeg_destroy_decompress (&jpeg);
        return false;
    }
    jpeg_create_decompress (&jpeg);
    jpeg_mem_src (&jpeg, b.data, (unsigned long) b.size);
    if (jpeg_read_header (&jpeg, TRUE) != JPEG_HEADER_OK || ! sizeAllowed (jpeg.image_width, jpeg.image_height))
    {
        jpeg_destroy_decompress (&jpeg);
        return false;
    }
    // A libjpeg-turbo colour space that matches the image's byte order, so rows are decoded
    // straight into the picture.
    jpeg.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress (&jpeg);
    if (target.pixels == nullptr)
    {
        target.image = newPicture ((int) jpeg.output_width, (int) jpeg.output_height);
        target.pixels = std::make_unique<juce::Image::BitmapData> (target.image, juce::Image::BitmapData::writeOnly);
    }
    // Stops at the first sign of missing data; otherwise libjpeg would fill the remaining rows
    // with made-up content.
    while (jpeg.output_scanline < jpeg.output_height && ! errors.cutShort)
    {
        JSAMPROW row = target.pixels->getLinePointer ((int) jpeg.output_scanline);
        jpeg_read_scanlines (&jpeg, &row, 1);
    }
    const bool whole = ! errors.cutShort;
    // Finishing is allowed only once all rows are read. It may itself run into the end of the
    // data, which is why cutShort is tested again below.
    if (whole)
        jpeg_finish_decompress (&jpeg);
    jpeg_destroy_decompress (&jpeg);
    return whole && ! errors.cutShort;
}

PictureReadResult readJpeg (const Bytes& b)
{
    JpegTarget target;
    const bool decoded = decodeJpeg (b, target);
    // Ends the write access before the image is handed on.
    target.pixels.reset();
    if (! decoded || ! target.image.isValid())
        return failure (cannotRead);
    return { target.image, {} }; // opaque: alpha 255 from libjpeg
}

PictureReadResult readWebp (const Bytes& b)
{
    int width = 0, height = 0;
    // Reads only the header, so an excessive size is refused before the picture is allocated.
    if (WebPGetInfo (b.data, b.size, &width, &height) == 0 || ! sizeAllowed (width, height))
        return failure (cannotRead);
    auto image = newPicture (width, height);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig (&config) == 0)
        return failure (cannotRead);
    config.output.colorspace = MODE_bgrA; // premultiplied B G R A
    // The decoder writes straight into the image's rows, and WebPFreeDecBuffer leaves that memory
    // alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.data;
    config.output.u.RGBA.stride = pixels.lineStride;
    // Lets the decoder check that the picture fits: a stride of 400 and 50 rows give 20000 bytes.
    config.output.u.RGBA.size = (size_t) pixels.lineStride * (size_t) height;
    const auto status = WebPDecode (b.data, b.size, &config);
    WebPFreeDecBuffer (&config.output);
    if (status != VP8_STATUS_OK)
        return failure (cannotRead);
    return { image, {} };
}

PictureReadResult readHeif (const Bytes& b)
{
    // The context refers to the caller's bytes without copying them. It is declared first, so the
    // handle, options and image are released before it.
    std::unique_ptr<heif_context, decltype (&heif_context_free)> context (heif_context_alloc(), heif_context_free);
    if (context == nullptr || heif_context_read_from_memory_without_copy (context.get(), b.data, b.size, nullptr).code != heif_error_Ok)
        return failure (cannotRead);
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle (context.get(), &rawHandle).code != heif_error_Ok)
        return failure (cannotRead);
    std::unique_ptr<heif_image_handle, decltype (&heif_image_handle_release)> handle (rawHandle, heif_image_handle_release);
    // Both the stored size and the size after rotation or cropping must be within the limits.
    if (! sizeAllowed (heif_image_handle_get_ispe_width (rawHandle), heif_image_handle_get_ispe_height (rawHandle))
        || ! sizeAllowed (heif_image_handle_get_width (rawHandle), heif_image_handle_get_height (rawHandle)))
        return failure (cannotRead);
    std::unique_ptr<heif_decoding_options, decltype (&heif_decoding_options_free)> options (heif_decoding_options_alloc(),
                                                                                          heif_decoding_options_free);
    if (options == nullptr)
        return failure (cannotRead);
    // The picture is decoded as stored, without the file's rotation, mirroring or cropping.
    options->ignore_transformations = 1;
    heif_image* rawImage = nullptr;
    if (heif_decode_image (rawHandle, &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get()).code
        != heif_error_Ok)
        return failure (cannotRead);
    std::unique_ptr<heif_image, decltype (&heif_image_release)> decoded (rawImage, heif_image_release);
    const int width = heif_image_get_width (rawImage, heif_channel_interleaved);
    const int height = heif_image_get_height (rawImage, heif_channel_interleaved);
    int stride = 0;
    const auto* rgba = heif_image_get_plane_readonly (rawImage, heif_channel_interleaved, &stride);
    // The decoded size is what the copy below uses, so it is checked again. A stride shorter than
    // a row would let the copy read beyond it.
    if (rgba == nullptr || ! sizeAllowed (width, height) || stride < width * 4)
        return failure (cannotRead);
    auto image = newPicture (width, height);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const auto* from = rgba + (size_t) y * (size_t) stride;
        auto* to = pixels.getLinePointer (y);
        for (int x = 0; x < width; ++x, from += 4, to += 4)
        {
            // Swaps red and blue: R G B A of 10, 20, 30, 255 becomes 30, 20, 10, 255.
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
            premultiply (to);
        }
    }
    return { image, {} };
}

// libtiff reading from memory.
struct TiffSource
{
    Bytes bytes;
    // May lie beyond the end after a seek; tiffRead then returns 0.
    toff_t position = 0;
};

tsize_t tiffRead (thandle_t h, tdata_t to, tsize_t n)
{
    auto& s = *static_cast<TiffSource*> (h);
    if (n <= 0 || s.position >= s.bytes.size)
        return 0;
    // Near the end a read is shortened: at position 90 of 100 bytes, asking for 20 gives 10.
    const auto count = std::min ((size_t) n, (size_t) (s.bytes.size - s.position));
    std::memcpy (to, s.bytes.data + s.position, count);
    s.position += count;
    return (tsize_t) count;
}

tsize_t tiffWrite (thandle_t, tdata_t, tsize_t) { return 0; }

toff_t tiffSeek (thandle_t h, toff_t offset, int whence)
{
    auto& s = *static_cast<TiffSource*> (h);
    const juce::uint64 base = whence == SEEK_CUR ? s.position : whence == SEEK_END ? s.bytes.size : 0;
    // The sum is unsigned, so one below base has wrapped; that is reported as -1 and leaves the
    // position where it was.
    const auto target = base + offset;
    if (target < base && whence != SEEK_SET)
        return (toff_t) -1;
    s.position = whence == SEEK_SET ? offset : target;
    return s.position;
}

int tiffClose (thandle_t) { return 0; }
toff_t tiffSize (thandle_t h) { return static_cast<TiffSource*> (h)->bytes.size; }
// Returning 0 says that no mapping is available, so libtiff reads through tiffRead.
int tiffMap (thandle_t, tdata_t*, toff_t*) { return 0; }
void tiffUnmap (thandle_t, tdata_t, toff_t) {}

PictureReadResult readTiff (const Bytes& b)
{
    // libtiff reports to standard error by default: the caller gets our text instead.
    static std::once_flag quiet;
    // The handlers apply to the whole process, so they are set once, even when several threads
    // read their first TIFF together.
    std::call_once (quiet, [] {
        TIFFSetErrorHandler (nullptr);
        TIFFSetWarningHandler (nullptr);
    });
    // Declared before tiff so that it outlives it: the callbacks use its address until TIFFClose
    // is done.
    TiffSource source { b };
    std::unique_ptr<TIFF, decltype (&TIFFClose)> tiff (
        TIFFClientOpen ("picture", "rm", &source, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap),
        TIFFClose);
    if (tiff == nullptr)
        return failure (cannotRead);
    juce::uint32 width = 0, height = 0;
    if (TIFFGetField (tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField (tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1
        || ! sizeAllowed (width, height))
        return failure (cannotRead);
    char message[1024] = {};
    // Asks whether libtiff can convert this file's pixel layout to RGBA, before memory is taken
    // for the raster.
    if (TIFFRGBAImageOK (tiff.get(), message) != 1)
        return failure (cannotRead);
    std::vector<juce::uint32> raster;
    try
    {
        // The raster is a second full-size copy, 4 bytes a pixel; running out of memory for it
        // becomes an ordinary failure.
        raster.resize ((size_t) width * height);
    }
    catch (const std::bad_alloc&)
    {
        return failure (cannotRead);
    }
    // Associated (premultiplied) alpha, R G B A in each word's bytes from the lowest up.
    if (TIFFReadRGBAImageOriented (tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 0) != 1)
        return failure (cannotRead);
    auto image = newPicture ((int) width, (int) height);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < (int) height; ++y)
    {
        const auto* from = raster.data() + (size_t) y * width;
        auto* to = pixels.getLinePointer (y);
        for (juce::uint32 x = 0; x < width; ++x, to += 4)
        {
            // The macros pick the channels by shifting: 0xff102030 is stored as the bytes 10 20 30
            // ff, blue first.
            const auto p = from[x];
            to[0] = (juce::uint8) TIFFGetB (p);
            to[1] = (juce::uint8) TIFFGetG (p);
            to[2] = (juce::uint8) TIFFGetR (p);
            to[3] = (juce::uint8) TIFFGetA (p);
        }
    }
    return { image, {} };
}

// ffmpeg null: the process's own, loaded here on first use.
// The whole file as one packet to an FFmpeg picture decoder (BMP, GIF: its first frame), whose
// picture must have the size the header declared.
PictureReadResult readWithFfmpeg (const Bytes& b, AVCodecID codecId, juce::int64 width, juce::int64 height,
                                  const FfmpegApi* ffmpeg)
{
    if (! sizeAllowed (width, height))
        return failure (cannotRead);
    const auto& ff = ffmpeg != nullptr ? *ffmpeg : ffmpegLibrary();
    if (! ff.loaded)
        return failure (cannotRead);
    const auto* codec = ff.avcodec_find_decoder (codecId);
    if (codec == nullptr)
        return failure (cannotRead);
    auto* context = ff.avcodec_alloc_context3 (codec);
    auto* packet = ff.av_packet_alloc();
    auto* frame = ff.av_frame_alloc();
    PictureReadResult result = failure (cannotRead);
    // Each step runs only if those before it succeeded; otherwise result stays a failure. The
    // packet's size is an int, hence the limit on the file's.
    if (context != nullptr && packet != nullptr && frame != nullptr && b.size <= (size_t) std::numeric_limits<int>::max()
        && ff.avcodec_open2 (context, codec, nullptr) == 0 && ff.av_new_packet (packet, (int) b.size) == 0)
    {
        // Copied, not referenced, because decoders may read past the data and av_new_packet adds
        // the padding for that.
        std::memcpy (packet->data, b.data, b.size);
        // Comparing the sizes keeps a picture other than the one checked above from being
        // allocated.
        if (ff.avcodec_send_packet (context, packet) == 0 && ff.avcodec_receive_frame (context, frame) == 0
            && frame->width == width && frame->height == height)
        {
            // The size stays the same, so this only converts the pixel format and point sampling
            // loses nothing.
            auto* scaler = ff.sws_getContext (frame->width, frame->height, (AVPixelFormat) frame->format, frame->width,
                                              frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            if (scaler != nullptr)
            {
                auto image = newPicture (frame->width, frame->height);
                bool scaled = false;
                {
                    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
                    // BGRA is a packed format and uses just the first of the four planes.
                    uint8_t* planes[4] = { pixels.data, nullptr, nullptr, nullptr };
                    int strides[4] = { pixels.lineStride, 0, 0, 0 };
                    // The scaler returns the number of rows written; fewer than the height counts
                    // as a failure.
                    scaled = ff.sws_scale (scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) == frame->height;
                }
                ff.sws_freeContext (scaler);
                if (scaled)
                {
                    premultiplyAll (image);
                    result = { image, {} };
                }
            }
        }
    }
    // Reached on success and on failure alike; the free functions accept null if an allocation
    // failed.
    ff.av_frame_free (&frame);
    ff.av_packet_free (&packet);
    ff.avcodec_free_context (&context);
    return result;
}

PictureReadResult readBmp (const Bytes& b, const FfmpegApi* ffmpeg)
{
    // The 14-byte file header plus the shortest information header of 12, which also covers the
    // 32-bit height at 22.
    if (! b.has (0, 26))
        return failure (cannotRead);
    // The core header (12 bytes) has 16-bit sizes; the later ones 32-bit, the height signed.
    const auto headerSize = (juce::uint32) b.le32 (14);
    const juce::int64 width = headerSize == 12 ? (juce::int64) b.le16 (18) : (juce::int64) b.le32 (18);
    // A negative height means rows stored from the top down: -480 is 480 rows. It is widened
    // before std::abs because the lowest 32-bit value has no positive counterpart.
    const juce::int64 height = headerSize == 12 ? (juce::int64) b.le16 (20) : std::abs ((juce::int64) b.le32 (22));
    return readWithFfmpeg (b, AV_CODEC_ID_BMP, width, height, ffmpeg);
}

// FFmpeg's GIF decoder: JUCE 7's reads before its buffer on ordinary files. The picture is the
// logical screen with the first frame on it.
PictureReadResult readGif (const Bytes& b, const FfmpegApi* ffmpeg)
{
    if (! gifSizeAllowed (b))
        return failure (cannotRead);
    // gifSizeAllowed has made sure that these header bytes exist.
    return readWithFfmpeg (b, AV_CODEC_ID_GIF, b.le16 (6), b.le16 (8), ffmpeg);
}

PictureReadResult readPictureBytes (const void* data, size_t size, const FfmpegApi* ffmpeg)
{
    if (data == nullptr || size == 0 || (juce::int64) size > maxPictureFileBytes)
        return failure (cannotRead);
    const Bytes b { static_cast<const juce::uint8*> (data), size };
    // PNG and JPEG headers are checked here before their libraries see the data; the other readers
    // make their size checks themselves.
    switch (kindOf (b))
    {
        case Kind::png: return pngSizeAllowed (b) ? readPng (b) : failure (cannotRead);
        case Kind::jpeg: return jpegSizeAllowed (b) ? readJpeg (b) : failure (cannotRead);
        case Kind::gif: return readGif (b, ffmpeg);
        case Kind::webp: return readWebp (b);
        case Kind::heif: return readHeif (b);
        case Kind::tiff: return readTiff (b);
        case Kind::bmp: return readBmp (b, ffmpeg);
        case Kind::unknown: break;
    }
    return failure (cannotRead);
}
} // namespace

PictureReadResult readPicture (const void* data, size_t size)
{
    return readPictureBytes (data, size, nullptr);
}

// Uses the caller's function table for BMP and GIF, so the process's own is not loaded.
PictureReadResult readPicture (const void* data, size_t size, const FfmpegApi& ffmpeg)
{
    return readPictureBytes (data, size, &ffmpeg);
}

PictureReadResult readPicture (const juce::File& file)
{
    if (! isRegularFile (file))
        return failure (notFound);
    // Asked before reading, so a file over the limit is never loaded and gets the text for an
    // unreadable picture. A read that fails afterwards counts as not found.
    if (file.getSize() > maxPictureFileBytes)
        return failure (cannotRead);
    const auto bytes = readSmallRegularFile (file, maxPictureFileBytes);
    if (! bytes.has_value())
        return failure (notFound);
    return readPicture (bytes->getData(), bytes->getSize());
}
} // namespace mirel::platform
