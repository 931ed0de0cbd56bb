#pragma once

#include "camera/AmbientFrame.h"
#include "camera/Float4.h"
#include "camera/StageFrame.h"

#include <array>
#include <cstddef>
#include <type_traits>

namespace mrcam::lx
{
// The renderer's uniform blocks (std140: every member a vec4, so the C++ layout is the GPU's),
// each at the binding point of its number.
namespace binding
{
constexpr unsigned params = 0, stickers = 1, upscaleParams = 2, yuvParams = 3, ambient = 4, stageParams = 5,
                   seats = 6;
constexpr unsigned averageParams = 0, particleParams = 0; // compute and particle passes: b0
} // namespace binding

// Texture units of the passes, and the image units of the compute passes.
namespace unit
{
constexpr unsigned cam = 0, bg = 1, mask = 2, person = 3, firstPicture = 4, pictureCount = 16;
constexpr unsigned upSrc = 20, yuvLuma = 21, yuvChroma = 22, amUnder = 23, amOver0 = 24, amOver1 = 25, camMip = 26,
                   crowd = 27;
constexpr unsigned low = 0, avgSrc = 2, nvSrc = 3, particles = 0;
constexpr unsigned refined = 0, avgOut = 1, nvY = 2, nvUV = 3; // image units
constexpr unsigned needed = 28;                                 // units 0..27 sampled at once
} // namespace unit

struct Params
{
    Float4 pOut, pCam, pCamRot, pCover, pBg, pBg2, pFlags, pKey, pKey2, pGains, pAdjust, pPerson;
};
static_assert (sizeof (Params) == 192 && std::is_standard_layout_v<Params>);
static_assert (offsetof (Params, pOut) == 0 && offsetof (Params, pCam) == 16 && offsetof (Params, pCamRot) == 32
               && offsetof (Params, pCover) == 48 && offsetof (Params, pBg) == 64 && offsetof (Params, pBg2) == 80
               && offsetof (Params, pFlags) == 96 && offsetof (Params, pKey) == 112 && offsetof (Params, pKey2) == 128
               && offsetof (Params, pGains) == 144 && offsetof (Params, pAdjust) == 160
               && offsetof (Params, pPerson) == 176);

struct StickerEntry
{
    Float4 a; // centre x, centre y, half width, half height (render pixels)
    Float4 b; // cos r, sin r, opacity, behind
};
struct Stickers
{
    std::array<StickerEntry, 16> st {};
};
static_assert (sizeof (StickerEntry) == 32 && offsetof (StickerEntry, b) == 16);
static_assert (sizeof (Stickers) == 512 && offsetof (Stickers, st) == 0);

struct UpscaleParams
{
    Float4 upDst; // output width, height, 0, 0
};
static_assert (sizeof (UpscaleParams) == 16 && offsetof (UpscaleParams, upDst) == 0);

struct AverageParams
{
    Float4 avgInfo;
};
static_assert (sizeof (AverageParams) == 16 && offsetof (AverageParams, avgInfo) == 0);

struct YuvParams
{
    Float4 yuvRange; // luma offset, luma scale, chroma offset, chroma scale
    Float4 yuvCoef;  // Cr to R, Cb to G, Cr to G, Cb to B
    Float4 yuvSize;  // width, height, 0, 0
};
static_assert (sizeof (YuvParams) == 48 && offsetof (YuvParams, yuvRange) == 0 && offsetof (YuvParams, yuvCoef) == 16
               && offsetof (YuvParams, yuvSize) == 32);

// The stage pass's blocks.
struct StageParams
{
    Float4 qOut;                    // W, H, W / H, stage time
    std::array<Float4, 15> qMat {}; // 5 depth layers x 3 rows
    std::array<Float4, 3> qHinv {}; // the LED wall's inverse homography
    Float4 qLed;                    // bezel k / LED width, k / LED height, LED width, LED height (pixels)
    Float4 qCrop;                   // camera offset x, y, scale x, y on the wall
    Float4 qCamf;                   // camera, mirror, composite content, camera mip copy
    Float4 qLook;                   // glow, scanline, pixel grid, brightness
    Float4 qLook2;                  // floor reflection, laser, smoke, spill
    Float4 qBeat;                   // beat pulse, energy, bar index, beat lights
    Float4 qFx;                     // strobe flash, quality level, seat count, back rows shown
    Float4 qFloor;                  // floor top, stage edge, venue style, venue view
    Float4 qCrowd;                  // crowd band x0, y0, x1, y1
    Float4 qCrowdOn;                // crowd view present
    Float4 qLedAvg;                 // the LED colour
    std::array<Float4, 11> qPal {}; // the venue's palette
    std::array<Float4, 4> qBurst {}; // kind, age, random value
};
static_assert (sizeof (StageParams) == 720 && std::is_standard_layout_v<StageParams>);
static_assert (offsetof (StageParams, qOut) == 0 && offsetof (StageParams, qMat) == 16
               && offsetof (StageParams, qHinv) == 256 && offsetof (StageParams, qLed) == 304
               && offsetof (StageParams, qCrop) == 320 && offsetof (StageParams, qCamf) == 336
               && offsetof (StageParams, qLook) == 352 && offsetof (StageParams, qLook2) == 368
               && offsetof (StageParams, qBeat) == 384 && offsetof (StageParams, qFx) == 400
               && offsetof (StageParams, qFloor) == 416 && offsetof (StageParams, qCrowd) == 432
               && offsetof (StageParams, qCrowdOn) == 448 && offsetof (StageParams, qLedAvg) == 464
               && offsetof (StageParams, qPal) == 480 && offsetof (StageParams, qBurst) == 656);

// The seat records as the stage model makes them.
struct Seats
{
    std::array<StageSeatDraw, 24> seat {};
};
static_assert (sizeof (Seats) == 2688 && offsetof (Seats, seat) == 0);

// The Ambient block is AmbientFrame's constant part, uploaded as it is.
constexpr std::size_t ambientBlockBytes = AmbientFrame::constantBytes;
static_assert (ambientBlockBytes == 752);

struct ParticleParams
{
    Float4 ppInfo;
};
static_assert (sizeof (ParticleParams) == 16 && offsetof (ParticleParams, ppInfo) == 0);

// YuvParams of a picture of this size and colour tag.
YuvParams makeYuvParams (bool fullRange, bool bt601, int width, int height);
} // namespace mrcam::lx
