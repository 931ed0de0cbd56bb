#pragma once

#include "camera/Float4.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace mrcam
{
// One effect's block of the ambient constants.
struct AmbientEffectBlock
{
    Float4 a;  // type, depth placement, density used, opacity
    Float4 b;  // size, wind, camera clear, reaction
    Float4 c0; // colour A r, g, b, smoothstep of the fade
    Float4 c1; // colour B r, g, b, seed phase
    Float4 c2; // colour C r, g, b, quality level
    Float4 ph; // layer phases 0, 1, 2, slow phase
    Float4 g;  // cell size, blend, 0, 0
};
static_assert (sizeof (AmbientEffectBlock) == 112 && std::is_standard_layout_v<AmbientEffectBlock>);
static_assert (offsetof (AmbientEffectBlock, c0) == 32 && offsetof (AmbientEffectBlock, ph) == 80
               && offsetof (AmbientEffectBlock, g) == 96);

// One particle of the particle shader's buffer.
struct AmbientParticle
{
    Float4 a; // x (output-height units), y, angle, type
    Float4 b; // extent across, extent along, core size, shape
    Float4 c; // red, green, blue, alpha
    Float4 d; // depth slot, additive, 0, 0
};
static_assert (sizeof (AmbientParticle) == 64 && std::is_standard_layout_v<AmbientParticle>);

// The per-frame input of the ambient effects and the spectrum: first the 752 bytes the renderer
// uploads as they are (little-endian floats; counts and kinds as float values), then the particles
// ordered by depth slot.
struct AmbientFrame
{
    static constexpr std::size_t constantBytes = 752;

    Float4 amInfo;   // effect blocks filled, spectrum drawn, aspect, quality level
    Float4 amLayers; // particles in depth slot 0, 1, 2 (1 or 0), 0
    Float4 amClear;  // camera clear of slots 1 and 2, 0, 0
    std::array<AmbientEffectBlock, 4> amFx {};
    std::array<Float4, 4> amSpec {};   // rectangle; style, mirror, over, opacity; colour A, glow; colour B, bands
    std::array<Float4, 12> amBands {}; // 48 band levels, four to a vector
    std::vector<AmbientParticle> particles;

    const void* constantData() const noexcept { return &amInfo; }
};
static_assert (std::is_standard_layout_v<AmbientFrame>);
static_assert (offsetof (AmbientFrame, amInfo) == 0 && offsetof (AmbientFrame, amLayers) == 16
               && offsetof (AmbientFrame, amClear) == 32 && offsetof (AmbientFrame, amFx) == 48
               && offsetof (AmbientFrame, amSpec) == 496 && offsetof (AmbientFrame, amBands) == 560);
static_assert (offsetof (AmbientFrame, amBands) + sizeof (AmbientFrame::amBands) == AmbientFrame::constantBytes
               && offsetof (AmbientFrame, particles) >= AmbientFrame::constantBytes);
} // namespace mrcam
