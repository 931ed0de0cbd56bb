#pragma once

#include "camera/AmbientPresets.h"
#include "camera/SpectrumSettings.h"
#include "camera/StageSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <new>
#include <utility>
#include <vector>

namespace mrcam
{
// Move assignment that leaves the source as a moved-from construction does: empty texts and lists,
// void JSON values (juce::String and juce::var swap on move assignment, handing the target's old
// values to the source).
template <typename Record>
Record& moveAssignLeavingEmpty (Record& target, Record&& source) noexcept
{
    if (&target != &source)
    {
        Record taken (std::move (source));
        target.~Record();
        new (&target) Record (std::move (taken));
    }
    return target;
}

// One drawn mask area in the mask editor's normalised coordinates; needs at least 3 points.
struct MaskShape
{
    bool subtract = false; // true: the area is cut away
    std::vector<juce::Point<float>> points;

    MaskShape() = default;
    MaskShape (const MaskShape&) = default;
    MaskShape (MaskShape&&) noexcept = default;
    MaskShape& operator= (const MaskShape&) = default;
    MaskShape& operator= (MaskShape&& other) noexcept { return moveAssignLeavingEmpty (*this, std::move (other)); }
};

// The camera part of a scene (also what a camera setup stores).
struct SceneCamera
{
    juce::String deviceUid;
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f; // 0.1..8
    float rotate = 0.0f;
    bool mirror = false;
    std::vector<MaskShape> maskShapes;
    float maskFeather = 8.0f; // 0..200
    float maskExpand = 0.0f;  // -100..100
    bool maskInvert = false;
    int personMode = 0;    // 0 off, 1 person cut-out, 2 cut-out with the drawn areas
    int personQuality = 0; // 0 automatic, 1 fast, 2 balanced, 3 accurate
    bool chromaEnabled = false;
    juce::uint8 chromaR = 0;
    juce::uint8 chromaG = 177;
    juce::uint8 chromaB = 64;
    float chromaSimilarity = 0.12f;
    float chromaSmoothness = 0.08f;
    float chromaSpill = 0.6f;
    bool colourAuto = true;
    float exposure = 0.0f; // -1..1 each
    float temperature = 0.0f;
    float saturation = 0.0f;
    float contrast = 0.0f;
    juce::String reference; // reference picture's file name in the scene's folder; empty: "reference.jpg"
    juce::String setup;     // id of the shared camera setup; empty: none

    SceneCamera() = default;
    SceneCamera (const SceneCamera&) = default;
    SceneCamera (SceneCamera&&) noexcept = default;
    SceneCamera& operator= (const SceneCamera&) = default;
    SceneCamera& operator= (SceneCamera&& other) noexcept { return moveAssignLeavingEmpty (*this, std::move (other)); }
};

// One picture layer, output-relative.
struct SceneLayer
{
    juce::String asset; // asset reference, never empty in a scene read from a file
    float x = 0.5f;
    float y = 0.9f;
    float scale = 0.3f; // 0.01..2
    float rotate = 0.0f;
    float sway = 0.0f; // 0..1
    bool visible = true;
    bool behind = false; // true: drawn between the background and the camera

    SceneLayer() = default;
    SceneLayer (const SceneLayer&) = default;
    SceneLayer (SceneLayer&&) noexcept = default;
    SceneLayer& operator= (const SceneLayer&) = default;
    SceneLayer& operator= (SceneLayer&& other) noexcept { return moveAssignLeavingEmpty (*this, std::move (other)); }
};

// One scene of the live studio. Copies share the JSON values' objects, which are never changed in
// place, so copies may cross threads without a lock.
struct SceneSettings
{
    int version = 1;
    juce::String id; // names the scene's folder; empty until first saved
    juce::String name;
    int mode = 0; // 0 standard, 1 stage
    StageSettings stage;
    int landscape = 0; // 1: 1920 x 1080, 0: 1080 x 1920
    int fps = 30;      // 15..60
    juce::String backgroundAsset;
    float backgroundSpeed = 1.0f; // 0..4
    float backgroundZoom = 1.0f;  // 1..4
    float backgroundOffsetX = 0.0f;
    float backgroundOffsetY = 0.0f;
    float backgroundBlur = 0.0f; // 0..1
    float backgroundDim = 0.0f;  // 0..1
    SceneCamera camera;
    std::vector<SceneLayer> layers; // in drawing order
    std::vector<AmbientSettings> ambient;
    SpectrumSettings spectrum;
    int hotkey = 0; // 1..9, 0 none
    juce::var studioPreset; // audio part, stored and copied only
    juce::var pkSet;
    juce::var kept; // the scene file's whole object as last read

    SceneSettings() = default;
    SceneSettings (const SceneSettings&) = default;
    SceneSettings (SceneSettings&&) noexcept = default;
    SceneSettings& operator= (const SceneSettings&) = default;
    SceneSettings& operator= (SceneSettings&& other) noexcept { return moveAssignLeavingEmpty (*this, std::move (other)); }

    // True when the scene separates the person from the background (chroma key, person mode, or a
    // keeping mask area of 3 points or more). Defined with the spectrum's rectangles
    // (camera/SpectrumLayout.cpp, in the camera library).
    bool hasCutout() const;
    // Changes the spectrum style; a stored rectangle is converted around its centre, and the size
    // of the style left is remembered. Defined with hasCutout.
    void setSpectrumStyle (int style);
};
} // namespace mrcam
