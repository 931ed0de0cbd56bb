/*
 * Takes a scene description and spreads it over what draws it: the compositor, the stage state,
 * the two video players and the layer pictures. applyScene stores the scene and ends in
 * pushSceneToCompositor, which passes on either the stored scene or a copy with the reconnect card
 * added or the stage mode turned off. sceneLock guards the render copy, the layer paths and the
 * card's slot. stageLock guards the director, tracker and audience, which the stage methods change
 * between scenes. No method here takes one of these locks while holding the other.
 */
#include "camera/BackgroundPlayer.h"
#include "camera/CameraEngineImpl.h"
#include "camera/Compositor.h"
#include "camera/StageLayout.h"
#include "camera/StageNameTag.h"
#include "platform/PictureReader.h"

#include <algorithm>
#include <cmath>

namespace mrcam
{
namespace
{
constexpr int cardWidth = 864;
constexpr int cardHeight = 230;
// The highest slot the card may take. With 3 layers it goes into slot 3; with 15 or more the list
// is cut to 14 and the card takes slot 14 in place of a real layer.
constexpr int lastCardIndex = 14;

// An empty id, a missing resolver and an unresolved id all give empty text, so callers have one
// case for "nothing there".
juce::String resolvedPath (const std::function<juce::File (const juce::String&)>& resolver, const juce::String& id)
{
    if (id.isEmpty() || resolver == nullptr)
        return {};
    const auto file = resolver (id);
    return file == juce::File() ? juce::String() : file.getFullPathName();
}

// A folder counts as nothing to open, so the player is closed instead of being given a directory.
bool opensNothing (const juce::String& path) { return path.isEmpty() || juce::File (path).isDirectory(); }
} // namespace

juce::Image CameraEngine::Impl::buildReconnectCard()
{
    juce::Image card (juce::Image::ARGB, cardWidth, cardHeight, true);
    juce::Graphics g (card);
    g.setColour (juce::Colour (0xE60A0E16));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) cardWidth, (float) cardHeight, 28.0f);

    const auto face = juce::Font::getDefaultSansSerifFontName();
    g.setFont (juce::Font (face, 54.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xFF4C8DFF));
    g.drawText (juce::String::fromUTF8 ("Mất kết nối camera"), juce::Rectangle<int> (0, 36, cardWidth, 70),
                juce::Justification::centred, true);

    g.setFont (juce::Font (face, 38.0f, juce::Font::bold));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xD9));
    g.drawText (juce::String::fromUTF8 ("Đang kết nối lại…"), juce::Rectangle<int> (0, 124, cardWidth, 60),
                juce::Justification::centred, true);
    return card;
}

juce::Image CameraEngine::Impl::loadLayerPicture (const juce::String& path) const
{
    return path.isEmpty() ? juce::Image() : mirel::platform::readPicture (juce::File (path)).image;
}

void CameraEngine::Impl::applyScene (const SceneSettings& scene)
{
    // stageSeatEvent reads this copy without a lock; renderScene is the copy read under sceneLock.
    appliedScene = scene;
    {
        std::lock_guard lock (sceneLock);
        renderScene = scene;
    }
    updatePersonSegmentation (false);
    ambient.configure (scene);
    outputAspect = scene.landscape != 0 ? 1920.0f / 1080.0f : 1080.0f / 1920.0f;

    const bool stageScene = scene.mode == 1;
    if (stageScene)
    {
        std::lock_guard lock (stageLock);
        const auto& settings = scene.stage;
        stage.settings = settings;
        stage.landscape = scene.landscape;
        stage.director.configure (settings.mode,
                                  settings.shots.empty() ? defaultStageShots (scene.landscape != 0) : settings.shots,
                                  settings.maxZoom, settings.barsPerMove, settings.followEvents);
        stage.tracker.manualBpm = juce::jlimit (40.0f, 220.0f, settings.bpm);
        stage.tracker.followMusic = settings.bpmFromMusic;
        stage.audience.configure (scene.landscape, settings.occupancy);
    }
    // The stage settings above are stored even while gpuCrashGuard keeps the stage switched off.
    stageEnabled = stageScene && ! gpuCrashGuard;

    // Outside stage mode the path is empty, so leaving the stage closes the crowd player through
    // the same comparison.
    const auto crowd = stageScene ? resolvedPath (assetResolver, scene.stage.crowd) : juce::String();
    // Only a changed path touches the player, so applying a scene again with other edits does not
    // restart the video.
    if (crowd != crowdPath)
    {
        crowdPath = crowd;
        if (opensNothing (crowd))
            crowdPlayer->close();
        else
            crowdPlayer->open (crowd);
    }

    const auto background = resolvedPath (assetResolver, stageScene ? scene.stage.venue : scene.backgroundAsset);
    if (background != backgroundPath)
    {
        backgroundPath = background;
        if (opensNothing (background))
            backgroundPlayer->close();
        else
            backgroundPlayer->open (background);
    }
    // Set on each call, because the speed can change while the path stays the same.
    backgroundPlayer->setSpeed (scene.backgroundSpeed);

    // The render thread reads the paths when the card goes (under sceneLock); pictures decode outside it.
    {
        std::lock_guard lock (sceneLock);
        // New slots start with an empty path and load once their asset resolves to something.
        // Slots cut off are forgotten, so a layer that returns later is loaded again.
        layerPaths.resize (scene.layers.size());
    }
    for (size_t i = 0; i < scene.layers.size(); ++i)
    {
        const auto path = resolvedPath (assetResolver, scene.layers[i].asset);
        if (path != layerPaths[i])
        {
            const auto picture = loadLayerPicture (path);
            // Path and picture change under one lock, so a push in between cannot pair the new
            // path with the old picture.
            std::lock_guard lock (sceneLock);
            layerPaths[i] = path;
            compositor->setLayerImage ((int) i, picture);
        }
    }

    pushSceneToCompositor();
}

void CameraEngine::Impl::pushSceneToCompositor()
{
    std::lock_guard lock (sceneLock);
    const bool guardedStage = gpuCrashGuard && renderScene.mode == 1;

    // The slot that held the card gets its own picture back, or none when no layer is there.
    if (! cardOn && cardDrawnAt >= 0)
    {
        // Below the top slot the card was appended after the scene's own layers, so the slot is
        // simply emptied. In slot 14 it may have displaced a real layer, whose picture is read
        // again from its path.
        if (cardDrawnAt < lastCardIndex)
            compositor->setLayerImage (cardDrawnAt, {});
        else if (renderScene.layers.size() > (size_t) lastCardIndex)
            compositor->setLayerImage (lastCardIndex, loadLayerPicture (layerPaths.size() > (size_t) lastCardIndex
                                                                            ? layerPaths[(size_t) lastCardIndex]
                                                                            : juce::String()));
        // -1 means that no slot holds the card, so the restoring above runs once per showing.
        cardDrawnAt = -1;
    }

    if (! cardOn && ! guardedStage)
    {
        compositor->setScene (renderScene);
        return;
    }

    auto copy = renderScene;
    // Only the copy loses the stage mode; renderScene keeps it for a later push without the guard.
    if (guardedStage)
        copy.mode = 0;
    if (cardOn)
    {
        if (copy.layers.size() > (size_t) lastCardIndex)
            copy.layers.resize ((size_t) lastCardIndex);
        const bool landscape = copy.landscape != 0;
        const float width = landscape ? 1920.0f : 1080.0f;
        const float height = landscape ? 1080.0f : 1920.0f;
        SceneLayer card;
        card.x = 0.5f;
        // The offset is half the card's height as a share of the canvas: 115 / 1080 gives y =
        // 0.606 in landscape, 115 / 1920 gives 0.56 in portrait. The scale is 0.45 or 0.8
        // likewise.
        card.y = 0.5f + ((float) cardHeight / 2.0f) / height;
        card.scale = (float) cardWidth / width;
        card.rotate = 0.0f;
        card.sway = 0.0f;
        card.visible = true;
        card.behind = false;
        copy.layers.push_back (card);
        cardDrawnAt = (int) copy.layers.size() - 1;
        compositor->setLayerImage (cardDrawnAt, reconnectCard);
    }
    compositor->setScene (copy);
}

void CameraEngine::Impl::goToStageShot (int index)
{
    std::lock_guard lock (stageLock);
    const double t = secondsSinceStart();
    auto& director = stage.director;
    director.pauseUntil = t + 8.0;
    director.pullOutAt = -1.0;

    // An index out of range, negative included, leaves the default framing as the target, and the
    // move is still made.
    StageFraming target;
    if (index >= 0 && (size_t) index < director.shots.size())
    {
        const auto& shot = director.shots[(size_t) index];
        target.zoom = shot.zoom;
        target.centreX = shot.centreX;
        target.centreY = shot.centreY;
        // Shots hold the roll in degrees, the framing in radians: 90 becomes about 1.571.
        target.roll = shot.roll * juce::MathConstants<float>::pi / 180.0f;
    }
    director.moveTo (target, 0.0, t, {}, index);
}

StageEventResult CameraEngine::Impl::stageSeatEvent (int action, const juce::String& name)
{
    StageEventResult result;
    {
        std::lock_guard lock (stageLock);
        result = stage.seatEvent (action, name, secondsSinceStart());
    }
    // The tag is drawn between two separate holds of stageLock, so other users of the stage do not
    // wait for the drawing.
    if (result.seatIndex >= 0 && name.isNotEmpty() && appliedScene.stage.showNames)
    {
        const int slot = nameTagCounter % 4;
        ++nameTagCounter;
        compositor->setSeatLabel (slot, renderNameTag (name));

        std::lock_guard lock (stageLock);
        auto& seats = stage.audience.seats;
        // Four slots are used in turn, so the fifth tag takes slot 0 again. Its former seat must
        // let go first, or two seats would show the same name.
        for (auto& seat : seats)
            if (seat.nameTagSlot == slot)
                seat.nameTagSlot = -1;
        // Checked again because the seats may have changed while the lock was free.
        if ((size_t) result.seatIndex < seats.size())
            seats[(size_t) result.seatIndex].nameTagSlot = slot;
    }
    return result;
}

void CameraEngine::Impl::tapTempo()
{
    std::lock_guard lock (stageLock);
    const double t = secondsSinceStart();
    // A pause of more than two seconds starts a new series, so the pause does not drag the average
    // down.
    if (! tapTimes.empty() && t - tapTimes.back() > 2.0)
        tapTimes.clear();
    tapTimes.push_back (t);
    while (tapTimes.size() > 5)
        tapTimes.pop_front();
    if (tapTimes.size() >= 2)
    {
        // Mean gap over at most five taps, which is four gaps. Taps at 0, 0.5 and 1.0 s give 0.5
        // s, so 120 beats per minute.
        const double interval = (tapTimes.back() - tapTimes.front()) / (double) (tapTimes.size() - 1);
        // Also keeps a zero gap out of the division. A gap of 0.25 s would give 240 and is limited
        // to 220.
        if (interval > 0.2)
            stage.tracker.manualBpm = (float) juce::jlimit (40.0, 220.0, 60.0 / interval);
        // The beat moves to the newest tap even when the gap was too short to change the tempo.
        stage.tracker.beatReference = t;
    }
}

void CameraEngine::Impl::startStageMove (int kind)
{
    std::lock_guard lock (stageLock);
    stage.director.startMove (kind, secondsSinceStart(), true);
}

CameraEngine::StageDirectorStatus CameraEngine::Impl::stageDirectorStatus()
{
    std::lock_guard lock (stageLock);
    return { stage.director.shotTitle, stage.director.moveName, stage.director.effectiveZoom };
}
} // namespace mrcam
