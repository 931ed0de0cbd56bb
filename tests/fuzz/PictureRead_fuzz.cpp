// The picture reader on any bytes: a picture or a refusal with its text, never a crash.
#include "platform/PictureReader.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto result = mirel::platform::readPicture (data, size);
    if (result.image.isValid() == result.error.isNotEmpty())
        std::abort();
    if (result.image.isValid()
        && (result.image.getFormat() != juce::Image::ARGB || result.image.getWidth() > mirel::platform::maxPictureSide
            || result.image.getHeight() > mirel::platform::maxPictureSide))
        std::abort();
    return 0;
}
