/*
 * Converts a scene to JSON and back, leniently on reading and without losing keys it does not know
 * at the levels it merges. readSceneJson fills a fresh scene section by section, taking a default
 * for what is missing or of the wrong type and limiting most numbers to a range, and hands it over
 * only at the end. It also keeps a deep copy of the source object, which writeSceneJson later
 * copies again and overlays with the current values. Choices are held as integers that index word
 * tables used in both directions.
 */
#include "ui/live/model/SceneFile.h"

#include "camera/LayerPlacement.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <array>
#include <cmath>
#include <limits>

namespace mrlive
{
// Copying a var shares its object, so a real copy is made by writing the value as text and parsing
// that. Number types may change on the way, and a failure gives a void var, which is why the
// callers test the result with isJsonObject.
juce::var deepCopy (const juce::var& value)
{
    juce::var copy;
    if (! parseJsonSafely (writeJson (value, JsonLayout::oneLine), copy).wasOk())
        return {};
    return copy;
}

namespace
{
// ---- reading ------------------------------------------------------------------------------------

bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }

// Returns a reference either into the object or to one shared void var, so a missing key and a
// value that is not an object need no separate handling. The reference holds only while the object
// lives and keeps that key.
const juce::var& member (const juce::var& object, const char* key)
{
    static const juce::var none;
    if (auto* o = object.getDynamicObject())
        if (auto* v = o->getProperties().getVarPointer (key))
            return *v;
    return none;
}

// A member that is an object, else void (read as missing).
juce::var childObject (const juce::var& object, const char* key)
{
    // Returned by value so that the caller's var holds the object alive; references that member
    // gives into it stay good as long as that var does.
    const auto& v = member (object, key);
    return isJsonObject (v) ? v : juce::var();
}

// Only real numbers count: a boolean or a text such as "2" gives the fallback.
double numberOr (const juce::var& object, const char* key, double fallback)
{
    const auto& v = member (object, key);
    return isNumber (v) ? static_cast<double> (v) : fallback;
}

float realIn (const juce::var& object, const char* key, float fallback, float low, float high)
{
    // The limits apply to whatever was read, so a scale of 20 with the range 0.1 to 8 becomes 8
    // and does not fall back to the default.
    return juce::jlimit (low, high, static_cast<float> (numberOr (object, key, fallback)));
}

// Not clamped, but a value no float holds keeps the default.
float realAny (const juce::var& object, const char* key, float fallback)
{
    const auto f = static_cast<float> (numberOr (object, key, fallback));
    return std::isfinite (f) ? f : fallback;
}

// The integer part of the number narrowed to a float, clamped.
int intPartIn (const juce::var& object, const char* key, int fallback, int low, int high)
{
    const auto& v = member (object, key);
    if (! isNumber (v))
        return fallback;
    const auto f = std::trunc (static_cast<float> (static_cast<double> (v)));
    // Clamped while still a float, so the cast to int meets only values that fit: for 15 to 60,
    // 59.9 gives 59 and 1e12 gives 60.
    return static_cast<int> (juce::jlimit (static_cast<float> (low), static_cast<float> (high), f));
}

// Integers serve as flags but doubles do not: 1 is true, 0 is false, and 1.0 gives the fallback.
bool flagOr (const juce::var& object, const char* key, bool fallback)
{
    const auto& v = member (object, key);
    if (v.isBool())
        return static_cast<bool> (v);
    if (v.isInt() || v.isInt64())
        return static_cast<juce::int64> (v) != 0;
    return fallback;
}

// Numbers and other values are not turned into text; they read as empty.
juce::String textOf (const juce::var& object, const char* key)
{
    const auto& v = member (object, key);
    return v.isString() ? v.toString() : juce::String();
}

// An element's own numeric conversion, whatever its type (0 when it has none or is not finite).
double converted (const juce::var& v) { return jsonNumber (v, 0.0); }

float convertedReal (const juce::var& v)
{
    const auto f = static_cast<float> (converted (v));
    return std::isfinite (f) ? f : 0.0f;
}

bool isArrayOf (const juce::var& v, int size) { return v.isArray() && v.size() == size; }

// A point from an array of exactly two elements.
bool readPoint (const juce::var& v, juce::Point<float>& point)
{
    // A wrong length leaves the point as it was, so callers can keep a default. A bad element
    // inside a pair becomes 0 instead, which keeps the other coordinate in its place.
    if (! isArrayOf (v, 2))
        return false;
    point = { convertedReal (v[0]), convertedReal (v[1]) };
    return true;
}

// Limited first, then cut without rounding: 300 gives 255, -5 gives 0 and 254.9 gives 254.
int clampedByte (double d) { return static_cast<int> (std::trunc (juce::jlimit (0.0, 255.0, d))); }

// A colour array: at least three elements, each number made a byte (else 0); alpha 255.
bool readColour (const juce::var& v, juce::Colour& colour)
{
    // On false the colour is untouched and callers treat it as not given. Elements past the third
    // are ignored: [255, "x", 12.7, 40] reads as 255, 0, 12.
    if (! v.isArray() || v.size() < 3)
        return false;
    std::array<juce::uint8, 3> c {};
    for (int i = 0; i < 3; ++i)
        c[(size_t) i] = (juce::uint8) (isNumber (v[i]) ? clampedByte (static_cast<double> (v[i])) : 0);
    colour = juce::Colour (c[0], c[1], c[2]);
    return true;
}

// The index of the word in the table, else the fallback.
template <size_t N>
int wordIndex (const juce::String& word, const std::array<const char*, N>& words, int fallback)
{
    // The match is exact, including case.
    for (size_t i = 0; i < N; ++i)
        if (word == words[i])
            return (int) i;
    return fallback;
}

// In these tables a word's position is the integer kept in the settings, so reordering one would
// change the meaning of values in memory. The first word is also what gets written for an index
// outside the table.
const std::array<const char*, 3> personModeWords { "off", "ai", "aiDrawn" };
const std::array<const char*, 4> personQualityWords { "auto", "fast", "balanced", "accurate" };
const std::array<const char*, 3> reactWords { "none", "voice", "beat" };
const std::array<const char*, 3> styleWords { "bars", "wave", "ring" };
const std::array<const char*, 2> contentWords { "camera", "composite" };
const std::array<const char*, 4> directorWords { "still", "manual", "beat", "auto" };
const std::array<const char*, 4> actionWords { "cheer", "seat", "vip", "confetti" };
const std::array<const char*, 2> whenFullWords { "rotate", "cheer" };
const std::array<const char*, 3> triggerWords { "gift.small", "gift.medium", "gift.large" };

// Expects a default camera: the mask shapes and the chroma key keep what c holds when the file
// gives no usable array, while every other field is set here.
void readCamera (const juce::var& camera, mrcam::SceneCamera& c)
{
    c.deviceUid = textOf (camera, "deviceUid");

    // A missing section comes back void, and each read from it then yields its default, so no
    // branch is needed.
    const auto transform = childObject (camera, "transform");
    c.x = realAny (transform, "x", 0.0f);
    c.y = realAny (transform, "y", 0.0f);
    c.scale = realIn (transform, "scale", 1.0f, 0.1f, 8.0f);
    c.rotate = realAny (transform, "rotate", 0.0f);
    c.mirror = flagOr (transform, "mirror", false);

    const auto mask = childObject (camera, "mask");
    if (const auto& shapes = member (mask, "shapes"); shapes.isArray())
    {
        c.maskShapes.clear();
        for (const auto& element : *shapes.getArray())
        {
            mrcam::MaskShape shape;
            // Any other word, or none, makes a shape that adds.
            shape.subtract = textOf (element, "op") == "subtract";
            if (const auto& points = member (element, "points"); points.isArray())
                for (const auto& p : *points.getArray())
                    if (juce::Point<float> point; readPoint (p, point))
                        shape.points.push_back (point);
            // Fewer than three points enclose no area. The count is taken after unreadable points
            // are skipped, so a shape of four points with two bad ones is dropped.
            if (shape.points.size() >= 3)
                c.maskShapes.push_back (std::move (shape));
        }
    }
    c.maskFeather = realIn (mask, "feather", 8.0f, 0.0f, 200.0f);
    c.maskExpand = realIn (mask, "expand", 0.0f, -100.0f, 100.0f);
    c.maskInvert = flagOr (mask, "invert", false);
    const auto person = childObject (mask, "person");
    c.personMode = wordIndex (textOf (person, "mode"), personModeWords, 0);
    c.personQuality = wordIndex (textOf (person, "quality"), personQualityWords, 0);

    const auto chroma = childObject (camera, "chroma");
    c.chromaEnabled = flagOr (chroma, "enabled", false);
    // Needs exactly three elements and converts each whatever its type, unlike readColour, which
    // accepts longer arrays and takes only numbers.
    if (const auto& key = member (chroma, "key"); isArrayOf (key, 3))
    {
        c.chromaR = (juce::uint8) clampedByte (converted (key[0]));
        c.chromaG = (juce::uint8) clampedByte (converted (key[1]));
        c.chromaB = (juce::uint8) clampedByte (converted (key[2]));
    }
    c.chromaSimilarity = realIn (chroma, "similarity", 0.12f, 0.0f, 1.0f);
    c.chromaSmoothness = realIn (chroma, "smoothness", 0.08f, 0.0f, 1.0f);
    c.chromaSpill = realIn (chroma, "spill", 0.6f, 0.0f, 1.0f);

    // The camera section spells its key "color", while effects and the spectrum use "colour"; both
    // spellings are part of the file format.
    const auto colour = childObject (camera, "color");
    c.colourAuto = flagOr (colour, "auto", true);
    c.exposure = realIn (colour, "exposure", 0.0f, -1.0f, 1.0f);
    c.temperature = realIn (colour, "temperature", 0.0f, -1.0f, 1.0f);
    c.saturation = realIn (colour, "saturation", 0.0f, -1.0f, 1.0f);
    c.contrast = realIn (colour, "contrast", 0.0f, -1.0f, 1.0f);

    c.reference = textOf (camera, "reference");
    c.setup = textOf (camera, "setup");
}

// Nothing is refused here; the caller drops a layer whose asset comes back empty.
mrcam::SceneLayer readLayer (const juce::var& element)
{
    mrcam::SceneLayer layer;
    layer.asset = textOf (element, "assetId");
    layer.x = realAny (element, "x", 0.5f);
    layer.y = realAny (element, "y", 0.9f);
    layer.scale = realIn (element, "scale", 0.3f, 0.01f, 2.0f);
    layer.rotate = realAny (element, "rotate", 0.0f);
    layer.sway = realIn (element, "sway", 0.0f, 0.0f, 1.0f);
    layer.visible = flagOr (element, "visible", true);
    layer.behind = flagOr (element, "behind", false);
    return layer;
}

mrcam::AmbientSettings readEffect (const juce::var& element)
{
    const auto typeId = textOf (element, "type");
    // The type is settled first because its preset supplies the fallbacks for the fields below: an
    // effect that gives only a type gets that preset's density, speed and so on.
    auto e = mrcam::ambientSettingsForId (typeId);
    // The file's own word is kept beside the preset so that writeEffect can put it back for a type
    // this code does not know.
    e.typeId = typeId;
    e.extra = deepCopy (element);
    e.enabled = flagOr (element, "enabled", e.enabled);
    e.depth = (mrcam::AmbientDepth) mrcam::parseLayerPlacement (textOf (element, "depth"), (int) e.depth);
    e.density = realIn (element, "density", e.density, 0.0f, 1.0f);
    e.speed = realIn (element, "speed", e.speed, 0.0f, 2.0f);
    e.size = realIn (element, "size", e.size, 0.0f, 1.0f);
    e.wind = realIn (element, "wind", e.wind, -1.0f, 1.0f);
    e.opacity = realIn (element, "opacity", e.opacity, 0.0f, 1.0f);
    // A word such as "auto" or a missing value is not an array, so readColour leaves the preset's
    // colour alone and the automatic colour is switched on.
    e.autoColour = ! readColour (member (element, "colour"), e.colour);
    e.react = (mrcam::AmbientReact) wordIndex (textOf (element, "react"), reactWords, (int) e.react);
    e.reactAmount = realIn (element, "reactAmount", e.reactAmount, 0.0f, 1.0f);
    e.cameraClear = realIn (element, "cameraClear", e.cameraClear, 0.0f, 1.0f);
    const auto& seed = member (element, "seed");
    // Limited to the 32-bit range while still a double, so the casts cannot wrap: -5 gives 0 and
    // 7.9 gives 7.
    e.seed = isNumber (seed) ? (juce::uint32) (juce::int64) juce::jlimit (0.0, 4294967295.0, std::trunc (static_cast<double> (seed)))
                             : 1234u;
    return e;
}

// Expects default settings: the rectangle, the line size, the ring width and the colours are
// changed only when the file gives usable ones.
void readSpectrum (const juce::var& object, mrcam::SpectrumSettings& s)
{
    s.extra = deepCopy (object);
    s.enabled = flagOr (object, "enabled", false);
    s.style = wordIndex (textOf (object, "style"), styleWords, 0);
    s.mirror = flagOr (object, "mirror", false);

    const auto numberAt = [] (const juce::var& array, int i, double fallback) {
        return isNumber (array[i]) ? static_cast<double> (array[i]) : fallback;
    };
    if (const auto& rect = member (object, "rect"); rect.isArray() && rect.size() >= 4)
    {
        // Width and height come first because they set how far x and y may go, which keeps the
        // rectangle inside the frame. [0.8, 0.5, 0.4, 0.2] keeps its size, and x is pulled back
        // from 0.8 to 0.6.
        const auto w = juce::jlimit (0.1f, 1.0f, (float) numberAt (rect, 2, 0.1));
        const auto h = juce::jlimit (0.03f, 1.0f, (float) numberAt (rect, 3, 0.03));
        const auto x = juce::jlimit (0.0f, 1.0f - w, (float) numberAt (rect, 0, 0.0));
        const auto y = juce::jlimit (0.0f, 1.0f - h, (float) numberAt (rect, 1, 0.0));
        s.rect = { x, y, w, h };
        s.hasRect = true;
    }
    // Both sides must be positive for the size to count at all; a small positive one is then
    // raised to its minimum, so a width of 0.02 becomes 0.1.
    if (const auto& line = member (object, "lineSize");
        line.isArray() && line.size() >= 2 && numberAt (line, 0, 0.0) > 0.0 && numberAt (line, 1, 0.0) > 0.0)
        s.lineSize = { juce::jlimit (0.1f, 1.0f, (float) numberAt (line, 0, 0.0)),
                       juce::jlimit (0.03f, 1.0f, (float) numberAt (line, 1, 0.0)) };
    // The fallback 0 stands for not given, and zero or negative widths in the file are treated
    // alike.
    if (const auto ring = numberOr (object, "ringWidth", 0.0); ring > 0.0)
        s.ringWidth = juce::jlimit (0.1f, 1.0f, (float) ring);
    s.depth = mrcam::parseLayerPlacement (textOf (object, "depth"), 2);

    // The value can be an array for one colour, an object with "from" and "to" for a gradient, or
    // anything else, which leaves the colour settings as they came.
    const auto& colour = member (object, "colour");
    juce::Colour from, to;
    if (readColour (colour, from))
    {
        // Both ends get the same colour, so colourTo is filled even without a gradient.
        s.colour = s.colourTo = from;
        s.autoColour = false;
    }
    else if (isJsonObject (colour) && readColour (member (colour, "from"), from) && readColour (member (colour, "to"), to))
    {
        // Reached only when both ends could be read. They go through locals, so a gradient with
        // one bad end changes nothing.
        s.colour = from;
        s.colourTo = to;
        s.autoColour = false;
        s.gradient = true;
    }
    s.opacity = realIn (object, "opacity", 0.9f, 0.0f, 1.0f);
    s.glow = realIn (object, "glow", 0.4f, 0.0f, 1.0f);
    // Only two counts come out: 10 and 24 give 24, while 25 and above give 48.
    s.bands = numberOr (object, "bands", 48.0) <= 24.0 ? 24 : 48;
}

// Expects default settings, since shots are appended, and the corners and gift actions stay as
// they are where the file has nothing usable.
void readStage (const juce::var& stage, mrcam::StageSettings& s)
{
    const auto asset = textOf (stage, "assetId");
    // Cuts the six characters of the prefix, which writeStage puts back: "stage.led" becomes
    // "led". A value without the prefix also becomes "led".
    s.assetId = asset.startsWith ("stage.") ? asset.substring (6) : juce::String ("led");
    s.venue = textOf (stage, "venue");
    s.crowd = textOf (stage, "crowd");

    const auto led = childObject (stage, "led");
    // The corners are taken as a whole or not at all. They are collected apart, and one element
    // that is not a pair leaves three points, so the earlier corners stay. The limits let a corner
    // lie up to half a frame outside.
    if (const auto& corners = member (led, "corners"); isArrayOf (corners, 4))
    {
        std::vector<juce::Point<float>> points;
        for (const auto& c : *corners.getArray())
            if (isArrayOf (c, 2))
                points.emplace_back (juce::jlimit (-0.5f, 1.5f, (float) converted (c[0])),
                                     juce::jlimit (-0.5f, 1.5f, (float) converted (c[1])));
        if (points.size() == 4)
            s.corners = std::move (points);
    }
    s.content = wordIndex (textOf (led, "content"), contentWords, 0);
    s.glow = realIn (led, "glow", 0.55f, 0.0f, 1.0f);
    s.scanline = realIn (led, "scanline", 0.35f, 0.0f, 1.0f);
    s.pixelGrid = realIn (led, "pixelGrid", 0.2f, 0.0f, 1.0f);
    s.brightness = realIn (led, "brightness", 1.1f, 0.5f, 2.0f);
    s.floorReflection = realIn (led, "floorReflection", 0.25f, 0.0f, 1.0f);

    const auto audience = childObject (stage, "audience");
    s.occupancy = realIn (audience, "occupancy", 0.7f, 0.0f, 1.0f);
    s.spill = flagOr (audience, "spill", true);
    s.reactToVoice = flagOr (audience, "reactToVoice", true);

    const auto effects = childObject (stage, "effects");
    s.beatLights = flagOr (effects, "beatLights", true);
    s.laser = realIn (effects, "laser", 0.3f, 0.0f, 1.0f);
    s.smoke = realIn (effects, "smoke", 0.4f, 0.0f, 1.0f);
    s.strobe = flagOr (effects, "strobe", false);
    s.bpm = realIn (effects, "bpm", 96.0f, 40.0f, 220.0f);
    s.bpmFromMusic = flagOr (effects, "bpmFromMusic", true);

    const auto director = childObject (stage, "director");
    s.mode = wordIndex (textOf (director, "mode"), directorWords, 0);
    s.parallax = flagOr (director, "parallax", true);
    s.followEvents = flagOr (director, "followEvents", true);
    s.maxZoom = realIn (director, "maxZoom", 1.5f, 1.0f, 1.5f);
    s.barsPerMove = intPartIn (director, "barsPerMove", 4, 1, 16);
    if (const auto& shots = member (director, "shots"); shots.isArray())
        for (const auto& element : *shots.getArray())
        {
            mrcam::StageShot shot;
            shot.id = textOf (element, "id");
            // A shot without an id is skipped; several with the same id are all kept, in file
            // order.
            if (shot.id.isEmpty())
                continue;
            shot.zoom = realIn (element, "zoom", 1.0f, 1.0f, 1.5f);
            // Without a proper pair the shot keeps the centre it was constructed with.
            if (const auto& centre = member (element, "center"); isArrayOf (centre, 2))
            {
                shot.centreX = juce::jlimit (0.0f, 1.0f, (float) converted (centre[0]));
                shot.centreY = juce::jlimit (0.0f, 1.0f, (float) converted (centre[1]));
            }
            shot.roll = realIn (element, "roll", 0.0f, -10.0f, 10.0f);
            s.shots.push_back (std::move (shot));
        }

    const auto events = childObject (stage, "events");
    if (const auto& rules = member (events, "rules"); rules.isArray())
        for (const auto& rule : *rules.getArray())
        {
            // Points at the setting the rule's trigger governs and stays null for an unknown
            // trigger, so that rule is ignored. An unknown action word keeps the current action,
            // and of two rules for one trigger the later wins.
            int* action = nullptr;
            switch (wordIndex (textOf (rule, "trigger"), triggerWords, -1))
            {
                case 0: action = &s.giftSmall; break;
                case 1: action = &s.giftMedium; break;
                case 2: action = &s.giftLarge; break;
                default: break;
            }
            if (action != nullptr)
                *action = wordIndex (textOf (rule, "action"), actionWords, *action);
        }
    s.whenFull = wordIndex (textOf (events, "whenFull"), whenFullWords, 0);
    s.showNames = flagOr (events, "showNames", true);
}

// ---- writing ------------------------------------------------------------------------------------

// The object under the key, made (or put in place of a value that is not one) when needed.
juce::DynamicObject& child (juce::DynamicObject& parent, const char* key)
{
    // An existing object is reused, so keys in it that this code does not write stay where they
    // are.
    const auto& v = parent.getProperty (key);
    if (isJsonObject (v))
        return *v.getDynamicObject();
    auto* made = new juce::DynamicObject();
    // The var stored in the parent owns the new object, so the returned reference is good until
    // that key is replaced or the parent goes.
    parent.setProperty (key, juce::var (made));
    return *made;
}

// Widening to double is exact, so narrowing the value again gives the same float. It also means
// 0.1f is held as about 0.10000000149, not as 0.1.
juce::var decimal (float value) { return juce::var (static_cast<double> (value)); }

template <size_t N>
juce::var word (int index, const std::array<const char*, N>& words)
{
    // An index outside the table falls back to the first word, so a personMode of -1 is written as
    // "off".
    return juce::var (words[index >= 0 && (size_t) index < N ? (size_t) index : 0]);
}

juce::var pointArray (float x, float y) { return juce::Array<juce::var> { decimal (x), decimal (y) }; }

// Alpha is left out; readColour makes the colour opaque again.
juce::var colourArray (juce::Colour c)
{
    return juce::Array<juce::var> { (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() };
}

// Writes into the object it is given, going through child for the nested sections so that their
// unknown keys survive.
void writeCamera (juce::DynamicObject& camera, const mrcam::SceneCamera& c)
{
    camera.setProperty ("deviceUid", c.deviceUid);

    auto& transform = child (camera, "transform");
    transform.setProperty ("x", decimal (c.x));
    transform.setProperty ("y", decimal (c.y));
    transform.setProperty ("scale", decimal (c.scale));
    transform.setProperty ("rotate", decimal (c.rotate));
    transform.setProperty ("mirror", c.mirror);

    auto& mask = child (camera, "mask");
    // The array is made afresh, so unknown keys survive beside it in the mask but not inside its
    // shapes.
    juce::Array<juce::var> shapes;
    for (const auto& shape : c.maskShapes)
    {
        auto* s = new juce::DynamicObject();
        s->setProperty ("op", shape.subtract ? "subtract" : "add");
        juce::Array<juce::var> points;
        for (const auto& p : shape.points)
            points.add (pointArray (p.x, p.y));
        // Setting the property copies the array, so it must be complete by this point; later
        // additions to points would not show.
        s->setProperty ("points", points);
        s->setProperty ("bezier", juce::var());
        shapes.add (juce::var (s));
    }
    mask.setProperty ("shapes", shapes);
    mask.setProperty ("feather", decimal (c.maskFeather));
    mask.setProperty ("expand", decimal (c.maskExpand));
    mask.setProperty ("invert", c.maskInvert);
    auto& person = child (mask, "person");
    person.setProperty ("mode", word (c.personMode, personModeWords));
    person.setProperty ("quality", word (c.personQuality, personQualityWords));

    auto& chroma = child (camera, "chroma");
    chroma.setProperty ("enabled", c.chromaEnabled);
    chroma.setProperty ("key", juce::Array<juce::var> { (int) c.chromaR, (int) c.chromaG, (int) c.chromaB });
    chroma.setProperty ("similarity", decimal (c.chromaSimilarity));
    chroma.setProperty ("smoothness", decimal (c.chromaSmoothness));
    chroma.setProperty ("spill", decimal (c.chromaSpill));

    auto& colour = child (camera, "color");
    colour.setProperty ("auto", c.colourAuto);
    colour.setProperty ("exposure", decimal (c.exposure));
    colour.setProperty ("temperature", decimal (c.temperature));
    colour.setProperty ("saturation", decimal (c.saturation));
    colour.setProperty ("contrast", decimal (c.contrast));

    camera.setProperty ("reference", c.reference);
    camera.setProperty ("setup", c.setup);
}

// Every number other than 1 and 2 is written as "depth3d".
juce::var placementWord (int placement)
{
    return placement == 1 ? "over" : placement == 2 ? "background" : "depth3d";
}

juce::var writeEffect (const mrcam::AmbientSettings& e)
{
    // Works on a copy because setting properties on e.extra would change the object the scene
    // still holds, const or not. An effect that was not read from a file has no object there and
    // starts from an empty one.
    auto object = isJsonObject (e.extra) ? deepCopy (e.extra) : juce::var();
    if (! isJsonObject (object))
        object = juce::var (new juce::DynamicObject());
    auto& o = *object.getDynamicObject();
    // An unknown effect goes back as it was read, with only its type word set again, so passing
    // through this code does not cost it its settings.
    if (e.type == mrcam::AmbientType::none)
    {
        o.setProperty ("type", e.typeId);
        return object;
    }
    const auto type = (int) e.type;
    // The index is checked before the preset lookup; a value outside the presets is written as
    // "rain".
    o.setProperty ("type", type >= 0 && type < mrcam::numAmbientPresets ? mrcam::ambientPresetForType (type).id : "rain");
    o.setProperty ("enabled", e.enabled);
    o.setProperty ("depth", placementWord ((int) e.depth));
    o.setProperty ("density", decimal (e.density));
    o.setProperty ("speed", decimal (e.speed));
    o.setProperty ("size", decimal (e.size));
    o.setProperty ("wind", decimal (e.wind));
    o.setProperty ("opacity", decimal (e.opacity));
    o.setProperty ("colour", e.autoColour ? juce::var ("auto") : colourArray (e.colour));
    o.setProperty ("react", word ((int) e.react, reactWords));
    o.setProperty ("reactAmount", decimal (e.reactAmount));
    o.setProperty ("cameraClear", decimal (e.cameraClear));
    // Widened to 64 bits because a var's int is signed and 32 bits wide: 4294967295 would
    // otherwise come out as -1.
    o.setProperty ("seed", juce::var ((juce::int64) e.seed));
    return object;
}

void writeSpectrum (juce::DynamicObject& o, const mrcam::SpectrumSettings& s)
{
    o.setProperty ("enabled", s.enabled);
    o.setProperty ("style", word (s.style, styleWords));
    o.setProperty ("mirror", s.mirror);
    // The object may still hold values from the kept file, so an unset field has to be removed,
    // not just left unwritten. Otherwise the old rectangle would return at the next read. The line
    // size and ring width follow the same rule.
    if (s.hasRect)
        o.setProperty ("rect", juce::Array<juce::var> { decimal (s.rect.getX()), decimal (s.rect.getY()),
                                                        decimal (s.rect.getWidth()), decimal (s.rect.getHeight()) });
    else
        o.removeProperty ("rect");
    if (s.lineSize[0] > 0.0f && s.lineSize[1] > 0.0f)
        o.setProperty ("lineSize", pointArray (s.lineSize[0], s.lineSize[1]));
    else
        o.removeProperty ("lineSize");
    if (s.ringWidth > 0.0f)
        o.setProperty ("ringWidth", decimal (s.ringWidth));
    else
        o.removeProperty ("ringWidth");
    o.setProperty ("depth", placementWord (s.depth));
    if (s.autoColour)
        o.setProperty ("colour", "auto");
    else if (s.gradient)
    {
        // A new object replaces whatever form the colour had before, so no keys of an earlier
        // value mix in.
        auto* gradient = new juce::DynamicObject();
        gradient->setProperty ("from", colourArray (s.colour));
        gradient->setProperty ("to", colourArray (s.colourTo));
        o.setProperty ("colour", juce::var (gradient));
    }
    else
        o.setProperty ("colour", colourArray (s.colour));
    o.setProperty ("opacity", decimal (s.opacity));
    o.setProperty ("glow", decimal (s.glow));
    o.setProperty ("bands", s.bands);
}

void writeStage (juce::DynamicObject& o, const mrcam::StageSettings& s)
{
    // Restores the prefix readStage cuts off: "led" is written as "stage.led".
    o.setProperty ("assetId", "stage." + s.assetId);
    o.setProperty ("venue", s.venue);
    o.setProperty ("crowd", s.crowd);

    auto& led = child (o, "led");
    juce::Array<juce::var> corners;
    // The corners are written as they stand, in order; readStage accepts the list again only if it
    // has exactly four.
    for (const auto& p : s.corners)
        corners.add (pointArray (p.x, p.y));
    led.setProperty ("corners", corners);
    led.setProperty ("content", word (s.content, contentWords));
    led.setProperty ("glow", decimal (s.glow));
    led.setProperty ("scanline", decimal (s.scanline));
    led.setProperty ("pixelGrid", decimal (s.pixelGrid));
    led.setProperty ("brightness", decimal (s.brightness));
    led.setProperty ("floorReflection", decimal (s.floorReflection));

    auto& audience = child (o, "audience");
    audience.setProperty ("occupancy", decimal (s.occupancy));
    audience.setProperty ("spill", s.spill);
    audience.setProperty ("reactToVoice", s.reactToVoice);

    auto& effects = child (o, "effects");
    effects.setProperty ("beatLights", s.beatLights);
    effects.setProperty ("laser", decimal (s.laser));
    effects.setProperty ("smoke", decimal (s.smoke));
    effects.setProperty ("strobe", s.strobe);
    effects.setProperty ("bpm", decimal (s.bpm));
    effects.setProperty ("bpmFromMusic", s.bpmFromMusic);

    auto& director = child (o, "director");
    director.setProperty ("mode", word (s.mode, directorWords));
    director.setProperty ("parallax", s.parallax);
    director.setProperty ("followEvents", s.followEvents);
    director.setProperty ("maxZoom", decimal (s.maxZoom));
    director.setProperty ("barsPerMove", s.barsPerMove);
    juce::Array<juce::var> shots;
    // The shots are written as new objects in their present order, so an id readStage would skip,
    // an empty one, is still written here.
    for (const auto& shot : s.shots)
    {
        auto* so = new juce::DynamicObject();
        so->setProperty ("id", shot.id);
        so->setProperty ("zoom", decimal (shot.zoom));
        so->setProperty ("center", pointArray (shot.centreX, shot.centreY));
        so->setProperty ("roll", decimal (shot.roll));
        shots.add (juce::var (so));
    }
    director.setProperty ("shots", shots);

    auto& events = child (o, "events");
    events.setProperty ("source", "manual");
    juce::Array<juce::var> rules;
    // In the order of triggerWords, so one index picks both: position 2 is giftLarge and
    // "gift.large". Exactly three rules are written, replacing the whole earlier list, including
    // rules with other triggers.
    const std::array<int, 3> actions { s.giftSmall, s.giftMedium, s.giftLarge };
    for (size_t i = 0; i < actions.size(); ++i)
    {
        auto* rule = new juce::DynamicObject();
        rule->setProperty ("trigger", triggerWords[i]);
        rule->setProperty ("action", word (actions[i], actionWords));
        rules.add (juce::var (rule));
    }
    events.setProperty ("rules", rules);
    events.setProperty ("whenFull", word (s.whenFull, whenFullWords));
    events.setProperty ("showNames", s.showNames);
}

juce::String versionText (float integerPart)
{
    // Below this bound the number fits a 64-bit integer, whose limit is about 9.2e18, so version 3
    // is shown as "3" without a decimal point.
    if (integerPart < 1.0e18f)
        return juce::String ((juce::int64) integerPart);
    return juce::String (integerPart, 0);
}
} // namespace

juce::var writeSceneJson (const mrcam::SceneSettings& scene)
{
    // Copied so that writing leaves the scene's kept object unchanged. A scene that was never
    // read, or whose copy fails, starts from an empty object.
    auto rootVar = isJsonObject (scene.kept) ? deepCopy (scene.kept) : juce::var();
    if (! isJsonObject (rootVar))
        rootVar = juce::var (new juce::DynamicObject());
    auto& root = *rootVar.getDynamicObject();
    const bool stage = scene.mode == 1;

    // Only a scene in stage mode is marked version 2; any other is written as version 1, even if
    // it still carries a stage section.
    root.setProperty ("version", stage ? 2 : 1);
    root.setProperty ("mode", stage ? "stage" : "standard");
    // A standard scene keeps an existing stage section up to date, so its stage settings are still
    // there when the mode is switched back. One that never had a section does not gain it.
    if (stage || root.hasProperty ("stage"))
        writeStage (child (root, "stage"), scene.stage);
    root.setProperty ("id", scene.id);
    root.setProperty ("name", scene.name);

    auto& output = child (root, "output");
    // Only the orientation is stored in the scene, so one of two sizes is written: a file read
    // with 1280 x 720 comes out as 1920 x 1080.
    output.setProperty ("width", scene.landscape != 0 ? 1920 : 1080);
    output.setProperty ("height", scene.landscape != 0 ? 1080 : 1920);
    output.setProperty ("fps", scene.fps);

    auto& background = child (root, "background");
    background.setProperty ("assetId", scene.backgroundAsset);
    background.setProperty ("speed", decimal (scene.backgroundSpeed));
    background.setProperty ("zoom", decimal (scene.backgroundZoom));
    background.setProperty ("offset", pointArray (scene.backgroundOffsetX, scene.backgroundOffsetY));
    background.setProperty ("blur", decimal (scene.backgroundBlur));
    background.setProperty ("dim", decimal (scene.backgroundDim));

    writeCamera (child (root, "camera"), scene.camera);

    juce::Array<juce::var> foreground;
    // Layers are written as new objects in their present order, so unknown keys inside an earlier
    // layer are not carried over.
    for (const auto& layer : scene.layers)
    {
        auto* l = new juce::DynamicObject();
        l->setProperty ("assetId", layer.asset);
        l->setProperty ("x", decimal (layer.x));
        l->setProperty ("y", decimal (layer.y));
        l->setProperty ("scale", decimal (layer.scale));
        l->setProperty ("rotate", decimal (layer.rotate));
        l->setProperty ("sway", decimal (layer.sway));
        l->setProperty ("visible", layer.visible);
        l->setProperty ("behind", layer.behind);
        foreground.add (juce::var (l));
    }
    root.setProperty ("foreground", foreground);

    // The section is left out when there are no effects and the file had none. If it had some and
    // they were all removed, an empty array must be written, or the kept effects would come back.
    if (! scene.ambient.empty() || root.hasProperty ("ambient"))
    {
        juce::Array<juce::var> effects;
        for (const auto& e : scene.ambient)
            effects.add (writeEffect (e));
        root.setProperty ("ambient", effects);
    }

    const auto& spectrum = scene.spectrum;
    // A switched-off spectrum that has a rectangle is still written, so its place is remembered.
    if (spectrum.enabled || spectrum.hasRect || root.hasProperty ("spectrum"))
        writeSpectrum (child (root, "spectrum"), spectrum);

    auto& audio = child (root, "audio");
    // Both audio values are held as vars and written as they are, with no check of their type.
    audio.setProperty ("studioPreset", scene.studioPreset);
    audio.setProperty ("pkSet", scene.pkSet);

    root.setProperty ("hotkey", scene.hotkey);
    return rootVar;
}

juce::Result readSceneJson (const juce::var& value, mrcam::SceneSettings& scene)
{
    if (! isJsonObject (value))
        return juce::Result::fail (TRANS ("scene is not a JSON object"));

    // Only the integer part decides: 2.9 passes as 2, while 3 is refused. A missing version, or
    // one that is not a number, counts as 1.
    const auto version = std::trunc (static_cast<float> (numberOr (value, "version", 1.0)));
    if (version >= 3.0f)
        return juce::Result::fail (TRANS ("scene version %version% is newer than this Mirel Studio").replace ("%version%", versionText (version)));

    // Everything is read into this fresh scene. The section readers rely on its defaults, and the
    // caller's scene is not touched until the final move.
    mrcam::SceneSettings read;
    read.kept = deepCopy (value);
    // Read from the value itself: its copy holds 1.0 as 1, which a flag would take for true.
    const auto& root = value;

    read.id = textOf (root, "id");
    read.name = textOf (root, "name");
    read.hotkey = intPartIn (root, "hotkey", 0, 0, 9);
    read.mode = textOf (root, "mode") == "stage" ? 1 : 0;

    // Read whatever the mode is, so a standard scene holds on to its stage settings.
    if (const auto stage = childObject (root, "stage"); isJsonObject (stage))
        readStage (stage, read.stage);

    const auto output = childObject (root, "output");
    // Each missing side takes its portrait default, so a width of 1280 alone is compared with 1920
    // and stays portrait. Equal sides count as portrait too.
    read.landscape = numberOr (output, "width", 1080.0) > numberOr (output, "height", 1920.0) ? 1 : 0;
    read.fps = intPartIn (output, "fps", 30, 15, 60);

    const auto background = childObject (root, "background");
    read.backgroundAsset = textOf (background, "assetId");
    read.backgroundSpeed = realIn (background, "speed", 1.0f, 0.0f, 4.0f);
    read.backgroundZoom = realIn (background, "zoom", 1.0f, 1.0f, 4.0f);
    // The offset needs both coordinates in one pair; otherwise both keep their defaults.
    if (juce::Point<float> offset; readPoint (member (background, "offset"), offset))
    {
        read.backgroundOffsetX = offset.x;
        read.backgroundOffsetY = offset.y;
    }
    read.backgroundBlur = realIn (background, "blur", 0.0f, 0.0f, 1.0f);
    read.backgroundDim = realIn (background, "dim", 0.0f, 0.0f, 1.0f);

    readCamera (childObject (root, "camera"), read.camera);

    // A layer without an asset is dropped; the rest keep their file order.
    if (const auto& foreground = member (root, "foreground"); foreground.isArray())
        for (const auto& element : *foreground.getArray())
            if (auto layer = readLayer (element); layer.asset.isNotEmpty())
                read.layers.push_back (std::move (layer));

    // Elements that are not objects are skipped, but an effect with an unknown type is kept so
    // that it can be written back.
    if (const auto& ambient = member (root, "ambient"); ambient.isArray())
        for (const auto& element : *ambient.getArray())
            if (isJsonObject (element))
                read.ambient.push_back (readEffect (element));

    if (const auto spectrum = childObject (root, "spectrum"); isJsonObject (spectrum))
        readSpectrum (spectrum, read.spectrum);

    const auto audio = childObject (read.kept, "audio"); // sharing nothing with the caller's value
    read.studioPreset = member (audio, "studioPreset");
    read.pkSet = member (audio, "pkSet");

    scene = std::move (read);
    return juce::Result::ok();
}

juce::String sceneJsonText (const mrcam::SceneSettings& scene)
{
    return writeJson (writeSceneJson (scene), JsonLayout::multiLine, 15, JsonLineEnd::crlf);
}
} // namespace mrlive
