/*
 * Computes the numbers the composite is drawn from: the cover, key colour and flag values in
 * Params, and the placed rectangles in Stickers. Everything is derived from the scene and the
 * inputs passed in, with no state kept between calls. makeStickers reports how many entries it
 * filled, and makeParams takes such a count into pOut. Sizes of 0 x 0 mean that a picture is
 * absent and lead to a fallback or a skipped entry.
 */
#include "camera/linux/CompositeConstants.h"

#include <cmath>

namespace mrcam::lx
{
namespace
{
constexpr float pi = 3.1415927f;
// Caps the entries of layers and tags together, so the highest index written to Stickers::st is
// 14.
constexpr int mostStickers = 15;
} // namespace

// Fills the target and crops the longer direction evenly. A picture of aspect 2 in a target of
// aspect 1 gives { 0.5, 1, 0.25, 0 }: the middle half of its width is shown. Equal aspects take
// the second return and give { 1, 1, 0, 0 }. Both aspects must be above 0.
Float4 coverOf (float a, float o)
{
    if (a > o)
        return { o / a, 1.0f, (1.0f - o / a) / 2.0f, 0.0f };
    return { 1.0f, a / o, 0.0f, (1.0f - a / o) / 2.0f };
}

// Uses the BT.709 weights; the divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126), which bring
// both results into -0.5..0.5. Pure green gives about (-0.385, -0.454), and any grey gives about
// (0, 0).
juce::Point<float> keyChroma (juce::uint8 r8, juce::uint8 g8, juce::uint8 b8)
{
    const float r = r8 / 255.0f, g = g8 / 255.0f, b = b8 / 255.0f;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    return { (b - y) / 1.8556f, (r - y) / 1.5748f };
}

// Ties go to the earlier channel: (0, 200, 200) gives 1, and a grey gives 0.
int keyChannel (juce::uint8 r, juce::uint8 g, juce::uint8 b)
{
    if (r >= g && r >= b)
        return 0;
    return g >= b ? 1 : 2;
}

int personValue (const SceneSettings& scene, bool personReady)
{
    if (! personReady)
        return 0;
    return scene.camera.personMode == 2 && ! scene.camera.maskShapes.empty() ? 2 : 1;
}

Params makeParams (const SceneSettings& scene, const CompositeInputs& in, int stickerCount)
{
    const auto& cam = scene.camera;
    // The height must be above 0, as the aspect divides by it.
    const float w = (float) in.width, h = (float) in.height, outAspect = w / h;
    const bool hasCamera = in.cameraSize.x > 0 && in.cameraSize.y > 0;
    const bool hasBackground = in.backgroundSize.x > 0 && in.backgroundSize.y > 0;
    // Degrees become radians with the sign turned: a rotate of 90 gives a cosine of about 0 and a
    // sine of -1.
    const float a = -cam.rotate * pi / 180.0f;
    const auto key = keyChroma (cam.chromaR, cam.chromaG, cam.chromaB);

    Params p;
    p.pOut = { w, h, (float) stickerCount, (float) in.seconds };
    p.pCam = { cam.x, cam.y, juce::jmax (0.05f, cam.scale), cam.mirror ? 1.0f : 0.0f };
    p.pCamRot = { std::cos (a), std::sin (a), 0.0f, 0.0f };
    // Without a camera the aspect falls back to 16:9, which keeps the division by its height from
    // running on 0; the third value of pKey2 tells that there is no camera.
    p.pCover = coverOf (hasCamera ? (float) in.cameraSize.x / (float) in.cameraSize.y : 16.0f / 9.0f, outAspect);
    p.pBg = hasBackground ? coverOf ((float) in.backgroundSize.x / (float) in.backgroundSize.y, outAspect) : Float4 {};
    // A zoom below 1 would uncover the edges of the target, so it is raised to 1. The blur stays 0
    // until its copy exists; then a setting of 0.5 gives 3.
    p.pBg2 = { scene.backgroundOffsetX, scene.backgroundOffsetY, juce::jmax (1.0f, scene.backgroundZoom),
               in.blurCopyMade ? scene.backgroundBlur * 6.0f : 0.0f };
    p.pFlags = { hasBackground ? 1.0f : 0.0f, 1.0f, cam.chromaEnabled ? 1.0f : 0.0f, scene.backgroundDim * 0.7f };
    p.pKey = { key.x, key.y, cam.chromaSimilarity, cam.chromaSmoothness };
    p.pKey2 = { cam.chromaSpill, (float) keyChannel (cam.chromaR, cam.chromaG, cam.chromaB), hasCamera ? 1.0f : 0.0f,
                0.0f };
    p.pGains = { in.gains[0], in.gains[1], in.gains[2], 0.0f };
    p.pAdjust = { cam.exposure, cam.temperature, cam.saturation, cam.contrast };
    p.pPerson = { (float) personValue (scene, in.personReady), 0.0f, 0.0f, 0.0f };
    return p;
}

Stickers makeStickers (const SceneSettings& scene, const CompositeInputs& in, const PictureSizes& layers,
                       bool stageFrame, const std::vector<StageNameTagSpot>& tags, const PictureSizes& tagPictures,
                       int& count, std::vector<int>* pictureOfEntry)
{
    Stickers s;
    count = 0;
    if (pictureOfEntry != nullptr)
        pictureOfEntry->clear();
    const float w = (float) in.width, h = (float) in.height, t = (float) in.seconds;
    // Skipped layers leave no gap: count is both the next free index and the number filled. Layers
    // come first, so 15 drawn layers leave no room for name tags.
    for (size_t k = 0; k < scene.layers.size() && count < mostStickers; ++k)
    {
        const auto& layer = scene.layers[k];
        if (! layer.visible || k >= layers.size() || layers[k].x <= 0 || layers[k].y <= 0
            || (stageFrame && layer.behind))
            continue;
        // The height follows from the picture's aspect. At a width of 1920, scale 0.5 and a 400 x
        // 200 picture give half sizes of 480 and 240. The centre is then set halfHeight before h *
        // layer.y, so layer.y marks an edge of the unrotated picture, not its middle.
        const float halfWidth = w * layer.scale / 2.0f;
        const float halfHeight = (float) layers[k].y * (w * layer.scale) / (float) layers[k].x / 2.0f;
        // The layer index shifts the phase, so layers do not swing in step. A sway of 1 swings 4
        // degrees to each side of rotate, about once in 5.2 s.
        const float r = -(std::sin ((float) k + 1.2f * t) * layer.sway * 4.0f + layer.rotate) * pi / 180.0f;
        s.st[(size_t) count] = { { w * layer.x, h * layer.y - halfHeight, halfWidth, halfHeight },
                                 { std::cos (r), std::sin (r), 1.0f, layer.behind ? 1.0f : 0.0f } };
        if (pictureOfEntry != nullptr)
            pictureOfEntry->push_back ((int) k);
        ++count;
    }
    if (stageFrame)
        for (const auto& tag : tags)
        {
            if (count >= mostStickers)
                break;
            if (tag.slot < 0 || tag.slot > 3 || (size_t) tag.slot >= tagPictures.size() || tag.alpha <= 0.0f)
                continue;
            const auto size = tagPictures[(size_t) tag.slot];
            if (size.x <= 0 || size.y <= 0)
                continue;
            // A tag is 3.4 % of the render height whatever its picture's size: at 1080 that is
            // 36.72, and a 200 x 50 picture gets a half width of 73.44.
            const float th = 0.034f * h;
            s.st[(size_t) count] = { { w * tag.x, h * tag.y - th / 2.0f, (float) size.x * th / (float) size.y / 2.0f,
                                       th / 2.0f },
                                     { 1.0f, 0.0f, tag.alpha, 0.0f } };
            // Tags are stored as negative numbers, slot 0 as -1 and slot 3 as -4, so they cannot
            // be mistaken for layer indices, which start at 0.
            if (pictureOfEntry != nullptr)
                pictureOfEntry->push_back (-1 - tag.slot);
            ++count;
        }
    return s;
}
} // namespace mrcam::lx
