/*
 * Turns blocks of stereo float samples into an MP3 file through the functions in a LameApi. create
 * sets up the encoder, writes the ID3v2 tag and notes where the audio begins; write then appends
 * what LAME returns for each block. finish drains the encoder, overwrites the first frame at the
 * noted position and closes both encoder and file. A null encoder marks a finished writer, so
 * later calls to write or finish return false.
 */
#include "takes/export/Mp3Writer.h"

#include <cmath>

namespace
{
constexpr size_t maxId3Bytes = 65536;
constexpr size_t lameTagBytes = 2880;
constexpr size_t flushBytes = 7200;
} // namespace

Mp3Writer::Mp3Writer (const LameApi& lame, std::unique_ptr<mirel::platform::CheckedFileOutputStream> stream, lame_t e)
    : api (lame), file (std::move (stream)), encoder (e)
{
}

Mp3Writer::~Mp3Writer()
{
    if (encoder != nullptr)
        api.lame_close (encoder);
}

std::unique_ptr<Mp3Writer> Mp3Writer::create (const LameApi& lame, std::unique_ptr<mirel::platform::CheckedFileOutputStream> stream,
                                              const juce::File& path, double sampleRate, int kbps, const ExportTags& tags,
                                              juce::String& error)
{
    auto* encoder = lame.lame_init();
    if (encoder == nullptr)
    {
        error = "lame_init failed";
        return nullptr;
    }
    const int rate = (int) std::lround (sampleRate);
    lame.lame_set_in_samplerate (encoder, rate);
    // Rates above 48000, the highest MP3 allows, are resampled by LAME: 96000 goes out as 48000,
    // 44100 stays.
    lame.lame_set_out_samplerate (encoder, std::min (rate, 48000));
    lame.lame_set_num_channels (encoder, 2);
    lame.lame_set_brate (encoder, kbps);
    lame.lame_set_mode (encoder, JOINT_STEREO);
    lame.lame_set_quality (encoder, 2);
    lame.lame_set_bWriteVbrTag (encoder, 1);
    // LAME keeps the tag out of its stream; create fetches and writes it below, so audioStart
    // falls right after it.
    lame.lame_set_write_id3tag_automatic (encoder, 0);
    lame.id3tag_init (encoder);
    lame.id3tag_add_v2 (encoder);
    const std::pair<const char*, juce::String> frames[] = { { "TIT2", tags.title }, { "TPE1", tags.artist } };
    for (const auto& [id, text] : frames)
        if (text.isNotEmpty() && lame.id3tag_set_textinfo_utf16 != nullptr)
            lame.id3tag_set_textinfo_utf16 (encoder, id, toUtf16WithBom (text).data());
    if (tags.comment.isNotEmpty() && lame.id3tag_set_comment_utf16 != nullptr)
        lame.id3tag_set_comment_utf16 (encoder, "eng", toUtf16WithBom ({}).data(), toUtf16WithBom (tags.comment).data());
    if (lame.lame_init_params (encoder) < 0)
    {
        lame.lame_close (encoder);
        error = TRANS ("The MP3 encoder can't use %rate% Hz").replace ("%rate%", juce::String (rate));
        return nullptr;
    }

    // From here the writer owns the encoder and closes it on the failing return below.
    std::unique_ptr<Mp3Writer> writer (new Mp3Writer (lame, std::move (stream), encoder));
    juce::HeapBlock<unsigned char> tag (maxId3Bytes, true);
    const auto tagBytes = lame.lame_get_id3v2_tag (encoder, tag.get(), maxId3Bytes);
    // A size above the buffer means LAME copied nothing; 0 means no tag.
    if (tagBytes > maxId3Bytes || (tagBytes > 0 && ! writer->file->write (tag.get(), tagBytes)))
    {
        error = TRANS ("Can't write %path%").replace ("%path%", path.getFullPathName());
        return nullptr;
    }
    writer->audioStart = writer->file->getPosition();
    return writer;
}

unsigned char* Mp3Writer::room (size_t size)
{
    if (size > capacity)
    {
        bytes.realloc (size);
        capacity = size;
    }
    return bytes.get();
}

bool Mp3Writer::write (const float* left, const float* right, int numSamples)
{
    if (encoder == nullptr || numSamples < 0)
        return false;
    // LAME's worst case, 1.25 bytes a sample plus 7200: 1152 samples need 8640.
    const auto size = (size_t) numSamples * 5 / 4 + 7200;
    auto* out = room (size);
    const int n = api.lame_encode_buffer_ieee_float (encoder, left, right, numSamples, out, (int) size);
    // 0 is no error: LAME holds samples back until it has a full frame.
    return n >= 0 && (n == 0 || file->write (out, (size_t) n));
}

bool Mp3Writer::finish()
{
    if (encoder == nullptr)
        return false;
    auto* out = room (flushBytes);
    const int n = api.lame_encode_flush (encoder, out, (int) flushBytes);
    bool ok = n >= 0 && (n == 0 || file->write (out, (size_t) n));

    juce::HeapBlock<unsigned char> frame (lameTagBytes, true);
    // Asked for after the flush, as the frame describes the complete stream.
    const auto frameBytes = api.lame_get_lametag_frame (encoder, frame.get(), lameTagBytes);
    if (ok && frameBytes >= 1 && frameBytes <= lameTagBytes)
    {
        // Over the placeholder frame the encoder put first; the move and the write count.
        file->flush();
        ok = file->setPosition (audioStart) && file->write (frame.get(), frameBytes);
    }
    api.lame_close (encoder);
    encoder = nullptr;
    // close comes first so that the file is closed even when a write failed.
    return file->close() && ok;
}
