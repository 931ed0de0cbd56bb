// The picture reader against pictures made by independent tools (ImageMagick, cwebp, heif-enc) and
// decoded back by ImageMagick.

#include "platform/FfmpegLibrary.h"
#include "platform/PictureReader.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using mirel::platform::readPicture;

namespace
{
const juce::String imageMagick = "/usr/bin/convert";

// Runs a fixture tool; a failure is added to failures with what the tool said.
bool run (const juce::StringArray& command, juce::String& failures)
{
    // Output is read to its end before the wait: a tool that fills the pipe would otherwise block
    // and never exit. Both streams are kept, so a failure carries the tool's own error text.
    juce::ChildProcess p;
    if (! p.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        failures << "could not start " << command[0] << "\n";
        return false;
    }
    const auto said = p.readAllProcessOutput();
    if (p.waitForProcessToFinish (60000) && p.getExitCode() == 0)
        return true;
    failures << command.joinIntoString (" ") << ": " << said << "\n";
    return false;
}

// Straight (not premultiplied) RGBA bytes of a file as ImageMagick decodes it.
juce::MemoryBlock decodedByImageMagick (const juce::File& file)
{
    // [0] takes the first frame of a file with several, and rgba:- writes bare pixels to stdout, 4
    // bytes each with no header. stderr is left out, as a warning mixed in would shift the pixels
    // after it. If the tool fails, the block comes back empty or short and largestDifference()
    // answers 1000.
    juce::ChildProcess p;
    juce::MemoryBlock out;
    if (p.start (juce::StringArray { imageMagick, file.getFullPathName() + "[0]", "-depth", "8", "rgba:-" }, juce::ChildProcess::wantStdOut))
    {
        char buffer[65536];
        for (;;)
        {
            const auto n = p.readProcessOutput (buffer, sizeof (buffer));
            if (n <= 0)
                break;
            out.append (buffer, (size_t) n);
        }
        p.waitForProcessToFinish (60000);
    }
    return out;
}

// One row of transparent pixels, so that a side at or past the limit costs little: 16385 pixels
// take about 64 KB.
bool writePng (int width, const juce::File& file)
{
    juce::Image image (juce::Image::ARGB, width, 1, true);
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// The test pictures, made in a temporary folder that lives as long as this object. The && chain
// stops at the first step that fails, so later files may be missing and failures holds that one
// step's message; a writePng failure leaves it empty. Tests check made before they use a file.
struct Fixtures
{
    mireltest::ScopedTempFolder temp { "mirel-pictures" };
    juce::File file (const char* name) const { return temp.folder.getChildFile (name); }

    Fixtures()
    {
        const auto base = file ("base.png").getFullPathName();
        // A solid colour with one white pixel of half alpha at (0, 0).
        made = run ({ imageMagick, "-size", "64x48", "xc:rgb(200,100,50)", "-alpha", "set", "(", "-size", "1x1",
                      "xc:rgba(255,255,255,0.5)", ")", "-geometry", "+0+0", "-compose", "Copy", "-composite", "png32:" + base }, failures)
               && run ({ imageMagick, "-size", "64x48", "xc:rgb(200,100,50)", "-quality", "95", file ("solid.jpg").getFullPathName() }, failures)
               && run ({ imageMagick, "-size", "16x12", "xc:red", "xc:blue", "-loop", "0", file ("two.gif").getFullPathName() }, failures)
               && run ({ imageMagick, "-size", "64x48", "xc:rgb(200,100,50)", file ("solid.tif").getFullPathName() }, failures)
               && run ({ imageMagick, "-size", "64x48", "xc:rgb(200,100,50)", "-type", "TrueColor",
                         "bmp3:" + file ("solid24.bmp").getFullPathName() }, failures)
               && run ({ imageMagick, base, "-type", "TrueColorAlpha", "bmp:" + file ("alpha32.bmp").getFullPathName() }, failures)
               && run ({ "cwebp", "-quiet", "-q", "90", base, "-o", file ("lossy.webp").getFullPathName() }, failures)
               && run ({ "cwebp", "-quiet", "-lossless", "-exact", base, "-o", file ("lossless.webp").getFullPathName() }, failures)
               && run ({ "heif-enc", "-q", "90", base, "-o", file ("photo.heic").getFullPathName() }, failures)
               && run ({ imageMagick, "-size", "40x20", "xc:red", "-orient", "RightTop", file ("turned.jpg").getFullPathName() }, failures)
               // ImageMagick's policy refuses sides past 16,000: these two are JUCE's.
               && writePng (16384, file ("wide.png")) && writePng (16385, file ("wider.png"));
    }

    juce::String failures;
    bool made = false;
};

// Built on the first call and shared by the tests that follow, so the tools run once per process.
// Tests must leave these files unchanged and copy what they want to alter.
const Fixtures& fixtures()
{
    static const Fixtures f;
    return f;
}

// Premultiplied B G R A of a pixel.
std::array<int, 4> pixelOf (const juce::Image& image, int x, int y)
{
    // Four bytes are read per pixel, so the image must be ARGB; an RGB one has three.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto* p = data.getPixelPointer (x, y);
    return { p[0], p[1], p[2], p[3] };
}

// The largest difference between the reader's pixels and ImageMagick's over the solid part of the
// picture: the corner with the fixtures' half-alpha pixel, which lossy coding spreads, left out.
int largestDifference (const juce::Image& image, const juce::MemoryBlock& reference)
{
    const int w = image.getWidth(), h = image.getHeight();
    // Also the answer for an empty reference. 1000 is beyond any real difference, which is 255 at
    // most, so no tolerance in the tests lets it pass.
    if (reference.getSize() != (size_t) w * (size_t) h * 4)
        return 1000;
    const auto* ref = static_cast<const juce::uint8*> (reference.getData());
    int largest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (x < 8 && y < 8)
                continue;
            const auto* r = ref + ((size_t) y * (size_t) w + (size_t) x) * 4;
            const auto p = pixelOf (image, x, y);
            const int a = r[3];
            // The reference is straight RGBA, so it is put in B, G, R order and premultiplied,
            // with 127 added to round to nearest: 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100.
            const int expected[4] = { (r[2] * a + 127) / 255, (r[1] * a + 127) / 255, (r[0] * a + 127) / 255, a };
            for (int c = 0; c < 4; ++c)
                largest = std::max (largest, std::abs (p[(size_t) c] - expected[c]));
        }
    return largest;
}

// The bytes of a PNG of the given size that holds its header alone.
juce::MemoryBlock pngHeaderOnly (juce::uint32 width, juce::uint32 height)
{
    // 33 bytes in all: signature 8, length 4, chunk 17, CRC 4. With no image data, a reader can
    // learn the declared size but decode nothing.
    juce::MemoryOutputStream out;
    out.write ("\x89PNG\r\n\x1a\n", 8);
    // The chunk type and its 13 data bytes, sides with the highest byte first: 10000 is 0x2710,
    // stored as 00 00 27 10. The last five say 8 bits per channel, colour type 6 (RGBA), then the
    // compression, filter and interlace methods.
    const juce::uint8 chunk[] = { 'I', 'H', 'D', 'R', (juce::uint8) (width >> 24), (juce::uint8) (width >> 16),
                                  (juce::uint8) (width >> 8), (juce::uint8) width, (juce::uint8) (height >> 24),
                                  (juce::uint8) (height >> 16), (juce::uint8) (height >> 8), (juce::uint8) height,
                                  8, 6, 0, 0, 0 };
    // PNG's CRC-32 covers the type and the data but not the length. 0u - (crc & 1u) is all ones
    // when the low bit is set and 0 otherwise, so the polynomial is applied without a branch.
    juce::uint32 crc = 0xffffffffu;
    for (auto byte : chunk)
    {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    out.writeIntBigEndian (13);
    out.write (chunk, sizeof (chunk));
    out.writeIntBigEndian ((int) crc);
    return out.getMemoryBlock();
}

// Reads a file in a child process; its exit code says whether it was refused with the picture text,
// and its peak memory (kB) comes back.
long childPeakKilobytesReading (const juce::File& file, bool& refused)
{
    // A child gives a peak for this one read; in this process, a higher peak reached by an earlier
    // test would hide it.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // _exit() skips the static destructors, so the child does not tear down the shared
        // Fixtures that the parent still uses.
        const auto result = readPicture (file);
        ::_exit (! result.image.isValid() && result.error == "cannot read the picture" ? 0 : 1);
    }
    int status = 0;
    // wait4() reports this child alone, where RUSAGE_CHILDREN would give the largest child so far,
    // fixture tools included.
    struct rusage usage {};
    ::wait4 (child, &status, 0, &usage);
    // A child killed by a signal did not exit, so a crash does not count as a refusal.
    refused = WIFEXITED (status) && WEXITSTATUS (status) == 0;
    return usage.ru_maxrss;
}
} // namespace

TEST (PictureReader, EveryFormatAgainstAnIndependentDecoder)
{
    const auto& f = fixtures();
    ASSERT_TRUE (f.made) << f.failures;
    // tolerance is the largest difference per channel from ImageMagick, wider for the lossy
    // formats. halfAlphaPixel is false for lossy.webp and photo.heic although base.png has that
    // pixel, as lossy coding need not keep it exact.
    struct Row
    {
        const char* file;
        int tolerance;
        bool halfAlphaPixel;
    };
    const Row rows[] = {
        { "base.png", 2, true },        { "solid.jpg", 6, false },     { "solid.tif", 2, false },
        { "solid24.bmp", 2, false },    { "alpha32.bmp", 2, true },    { "lossy.webp", 6, false },
        { "lossless.webp", 2, true },   { "photo.heic", 6, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.file);
        const auto file = f.file (row.file);
        const auto result = readPicture (file);
        ASSERT_TRUE (result.image.isValid()) << result.error;
        EXPECT_EQ (result.error, "");
        EXPECT_EQ (result.image.getFormat(), juce::Image::ARGB);
        EXPECT_EQ (result.image.getWidth(), 64);
        EXPECT_EQ (result.image.getHeight(), 48);
        EXPECT_LE (largestDifference (result.image, decodedByImageMagick (file)), row.tolerance);
        if (row.halfAlphaPixel)
        {
            // White at alpha 128 premultiplies to 128 in each channel; one step is allowed because
            // 0.5 * 255 = 127.5 may round either way.
            const auto p = pixelOf (result.image, 0, 0);
            EXPECT_NEAR (p[3], 128, 1);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR (p[(size_t) c], 128, 1) << "premultiplied white";
        }
    }

    const auto gif = readPicture (f.file ("two.gif"));
    ASSERT_TRUE (gif.image.isValid()) << gif.error;
    EXPECT_EQ (pixelOf (gif.image, 8, 6), (std::array<int, 4> { 0, 0, 255, 255 })) << "the first frame, red";

    // RightTop asks for a quarter turn, which would make 40 x 20 come out as 20 x 40.
    const auto turned = readPicture (f.file ("turned.jpg"));
    EXPECT_EQ (turned.image.getWidth(), 40) << "orientation metadata is not applied";
    EXPECT_EQ (turned.image.getHeight(), 20);
}

TEST (PictureReader, TheBytesDecideTheFormatNotTheName)
{
    const auto& f = fixtures();
    ASSERT_TRUE (f.made);
    const mireltest::ScopedTempFolder temp ("mirel-picture-names");
    const auto jpegAsPng = temp.folder.getChildFile ("x.png");
    const auto pngAsWebp = temp.folder.getChildFile ("x.webp");
    const auto noiseAsPng = temp.folder.getChildFile ("noise.png");
    ASSERT_TRUE (f.file ("solid.jpg").copyFileTo (jpegAsPng));
    ASSERT_TRUE (f.file ("base.png").copyFileTo (pngAsWebp));
    juce::MemoryBlock noise (4096);
    // A fixed seed, so each run tests the same noise.
    juce::Random random (7);
    random.fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (noiseAsPng.replaceWithData (noise.getData(), noise.getSize()));

    EXPECT_EQ (readPicture (jpegAsPng).image.getWidth(), 64);
    EXPECT_NEAR (pixelOf (readPicture (pngAsWebp).image, 0, 0)[3], 128, 1);
    const auto refused = readPicture (noiseAsPng);
    EXPECT_FALSE (refused.image.isValid());
    EXPECT_EQ (refused.error, "cannot read the picture");
    EXPECT_EQ (readPicture (temp.folder.getChildFile ("missing.png")).error, "file not found");
    EXPECT_EQ (readPicture (temp.folder).error, "file not found") << "a folder";
}

TEST (PictureReader, SizeLimitsAreReadFromTheHeaderBeforeDecoding)
{
    const auto& f = fixtures();
    ASSERT_TRUE (f.made);
    // The limit on a side is 16384: wide.png sits on it and wider.png is one pixel past it.
    const auto wide = readPicture (f.file ("wide.png"));
    EXPECT_EQ (wide.image.getWidth(), 16384) << wide.error;
    EXPECT_EQ (readPicture (f.file ("wider.png")).error, "cannot read the picture");

    // 100 million pixels declared by a small file: refused with no decoding (400 MB if decoded).
    const mireltest::ScopedTempFolder temp ("mirel-picture-limits");
    const auto huge = temp.folder.getChildFile ("huge.png");
    // Each side is within the limit, so only the product can be too large. With no image data a
    // refusal alone would say little; the peak below is what shows that no 400 MB canvas was
    // filled.
    const auto header = pngHeaderOnly (10000, 10000);
    ASSERT_TRUE (huge.replaceWithData (header.getData(), header.getSize()));
    bool refused = false;
    EXPECT_LT (childPeakKilobytesReading (huge, refused), 100 * 1024);
    EXPECT_TRUE (refused);

    // A file over 256 MiB is refused without being read (sparse: it takes no disk).
    const auto big = temp.folder.getChildFile ("big.png");
    // A whole PNG at the front, extended with zeros to 300 MiB, so that the size and not a damaged
    // start is the ground for refusal.
    ASSERT_TRUE (f.file ("base.png").copyFileTo (big));
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), 300ll * 1024 * 1024), 0);
    refused = false;
    EXPECT_LT (childPeakKilobytesReading (big, refused), 100 * 1024);
    EXPECT_TRUE (refused);

    // A FIFO is refused at once: nothing opens it to wait for a writer.
    const auto fifo = temp.folder.getChildFile ("pipe.png");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (readPicture (fifo).error, "file not found");
}

TEST (PictureReader, TruncatedPicturesOfEveryFormatAreRefused)
{
    const auto& f = fixtures();
    ASSERT_TRUE (f.made);
    for (const char* name : { "base.png", "solid.jpg", "two.gif", "solid.tif", "solid24.bmp", "alpha32.bmp", "lossy.webp",
                              "lossless.webp", "photo.heic" })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.file (name).loadFileAsData (bytes));
        // Cuts at several depths: 1 byte is less than a signature, while 40 leaves a PNG its 33
        // bytes of signature and header chunk and 7 more.
        for (const size_t keep : { (size_t) 1, (size_t) 12, (size_t) 40, bytes.getSize() / 3 })
        {
            SCOPED_TRACE (juce::String (name) + " cut to " + juce::String ((int) keep));
            const auto result = readPicture (bytes.getData(), keep);
            EXPECT_FALSE (result.image.isValid());
            EXPECT_EQ (result.error, "cannot read the picture");
        }
    }
}

TEST (PictureReader, BmpAndGifNeedTheWholeFfmpegSetAndTheOthersDoNot)
{
    using namespace mirel::platform;
    const auto& f = fixtures();
    ASSERT_TRUE (f.made);
    EXPECT_TRUE (loadFfmpeg (ffmpegLibraryNames()).loaded) << "every decoding function resolves";

    // The name is built from the header's major version to match its entry in the list; a name
    // that matched nothing would leave the set whole and loaded true.
    auto withoutSwscale = ffmpegLibraryNames();
    withoutSwscale.removeString ("libswscale.so." + juce::String (LIBSWSCALE_VERSION_MAJOR));
    const auto partial = loadFfmpeg (withoutSwscale);
    EXPECT_FALSE (partial.loaded);
    for (const char* name : { "solid24.bmp", "two.gif", "base.png", "solid.jpg", "lossless.webp", "photo.heic", "solid.tif" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.file (name).loadFileAsData (bytes));
        // The third argument hands over the partial set, so BMP and GIF are refused while the
        // other formats still open.
        const auto result = readPicture (bytes.getData(), bytes.getSize(), partial);
        const bool bmp = juce::String (name).endsWith (".bmp") || juce::String (name).endsWith (".gif");
        EXPECT_EQ (result.image.isValid(), ! bmp) << result.error;
        EXPECT_EQ (result.error, bmp ? "cannot read the picture" : "");
    }
}
