#pragma once

#include "camera/EngineRecords.h"

namespace mrcam
{
// The fields of GpuCaps that follow from the platform: not Windows, no newer camera kind, the
// fourth flag false, the machine's architecture from uname, build 0.
void fillPlatformGpuCaps (GpuCaps& caps);

// The leading "major.minor" of a GL_VERSION text as 0xMm00 ("4.3 ..." gives 0x4300); 0 when the
// text does not begin with one.
std::int32_t glFeatureLevel (const juce::String& glVersion);

// The dotted number that ends a GL_VERSION text ("4.5 (Core Profile) Mesa 22.3.6" gives "22.3.6");
// empty when it ends in none or the number is the whole text.
juce::String glDriverVersion (const juce::String& glVersion);
} // namespace mrcam
