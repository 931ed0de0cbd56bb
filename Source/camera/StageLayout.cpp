/*
 * Holds the built-in geometry, shots and venues of the stage and answers lookups that fall back to
 * them. Each orientation has its own table, built once into a static object that is returned by
 * reference, so callers may keep the reference but must copy what they want to change. The scene's
 * own corners and shots take precedence over these defaults.
 */
#include "camera/StageLayout.h"

namespace mrcam
{
namespace
{
    // Spreads count seats evenly from -offset to span - offset. The landscape back row has 11
    // seats from -0.04 to 1.04, a step of 0.108, which puts the sixth at 0.5. The count must be at
    // least 2, since the step divides by count - 1.
    void addRow (StageLayout& layout, const char* prefix, int count, float span, float offset, float y, float scale, int front)
    {
        for (int i = 0; i < count; ++i)
            layout.seats.push_back ({ juce::String (prefix) + juce::String (i + 1),
                                      static_cast<float> (i) * span / static_cast<float> (count - 1) - offset, y, scale, front });
    }

    struct DefaultShot
    {
        const char* id;
        const char* title;
        StageShot landscape, portrait;
    };

    const std::array<DefaultShot, 5>& defaultShotTable()
    {
        // The row's id finds the title and the shot's id travels with the framing, so the two must
        // agree. The order matters too: the director treats the first shot as its resting view.
        static const std::array<DefaultShot, 5> table { {
            { "wide", NEEDS_TRANS ("Wide"), { "wide", 1.0f, 0.5f, 0.5f, 0.0f }, { "wide", 1.0f, 0.5f, 0.5f, 0.0f } },
            { "led", NEEDS_TRANS ("Close on the LED"), { "led", 1.34f, 0.5f, 0.33f, 0.0f }, { "led", 1.34f, 0.5f, 0.37f, 0.0f } },
            { "crowd", NEEDS_TRANS ("Over the audience"), { "crowd", 1.2f, 0.5f, 0.62f, 0.0f }, { "crowd", 1.2f, 0.5f, 0.6f, 0.0f } },
            { "left", NEEDS_TRANS ("Left angle"), { "left", 1.16f, 0.42f, 0.44f, -1.7f }, { "left", 1.16f, 0.40f, 0.44f, -1.7f } },
            { "right", NEEDS_TRANS ("Right angle"), { "right", 1.16f, 0.58f, 0.44f, 1.7f }, { "right", 1.16f, 0.60f, 0.44f, 1.7f } },
        } };
        return table;
    }

    std::vector<StageShot> buildDefaultShots (bool landscape)
    {
        std::vector<StageShot> shots;
        for (const auto& row : defaultShotTable())
            shots.push_back (landscape ? row.landscape : row.portrait);
        return shots;
    }
} // namespace

StageLayout buildDefaultStageLayout (bool landscape)
{
    struct Row
    {
        // The offset is half of what the span exceeds 1 by, which centres the row: a span of 1.12
        // goes with 0.06. The end seats then lie just outside the picture.
        int count;
        float span, offset;
    };
    struct Orientation
    {
        std::array<juce::Point<float>, 4> corners;
        float floorTop;
        Row back, front;
        float crowdX0, crowdX1;
    };
    static const Orientation landscapeTable { { { { 0.24f, 0.07f }, { 0.76f, 0.07f }, { 0.76f, 0.525f }, { 0.24f, 0.525f } } },
                                              0.55f, { 11, 1.08f, 0.04f }, { 8, 1.06f, 0.03f }, -0.04f, 1.04f };
    static const Orientation portraitTable { { { { 0.09f, 0.11f }, { 0.91f, 0.11f }, { 0.91f, 0.5f }, { 0.09f, 0.5f } } },
                                             0.53f, { 7, 1.12f, 0.06f }, { 5, 1.08f, 0.04f }, -0.06f, 1.06f };
    const auto& o = landscape ? landscapeTable : portraitTable;

    StageLayout layout;
    layout.ledCorners = o.corners;
    layout.floorTop = o.floorTop;
    layout.stageEdge = 0.74f;
    // The back row must be added first, because backRowCount doubles as the index of the first
    // front-row seat.
    addRow (layout, "B", o.back.count, o.back.span, o.back.offset, 0.8f, 0.8f, 0);
    addRow (layout, "A", o.front.count, o.front.span, o.front.offset, 0.93f, 1.0f, 1);
    layout.backRowCount = o.back.count;
    layout.crowdX0 = o.crowdX0;
    layout.crowdY0 = 0.64f;
    layout.crowdX1 = o.crowdX1;
    layout.crowdY1 = 1.0f;
    return layout;
}

const StageLayout& defaultStageLayout (bool landscape)
{
    // Both layouts are built on the first call, whichever is asked for; initialising a local
    // static is thread-safe in C++.
    static const StageLayout landscapeLayout = buildDefaultStageLayout (true);
    static const StageLayout portraitLayout = buildDefaultStageLayout (false);
    return landscape ? landscapeLayout : portraitLayout;
}

std::array<juce::Point<float>, 4> ledWallCorners (const StageSettings& settings, bool landscape)
{
    if (settings.corners.size() == 4)
        return { { settings.corners[0], settings.corners[1], settings.corners[2], settings.corners[3] } };
    return defaultStageLayout (landscape).ledCorners;
}

const std::vector<StageShot>& defaultStageShots (bool landscape)
{
    static const std::vector<StageShot> landscapeShots = buildDefaultShots (true);
    static const std::vector<StageShot> portraitShots = buildDefaultShots (false);
    return landscape ? landscapeShots : portraitShots;
}

std::vector<StageShot> stageShotsFor (const StageSettings& settings, bool landscape)
{
    return settings.shots.empty() ? defaultStageShots (landscape) : settings.shots;
}

juce::String shotTitle (const StageShot& shot)
{
    // Only the id is compared, so a scene's shot called "left" gets the built-in title even if its
    // framing differs.
    for (const auto& row : defaultShotTable())
        if (shot.id == row.id)
            return row.title;
    return shot.id;
}

const std::vector<StageVenue>& stageVenuePresets()
{
    // The palette is read by position, so its order is fixed; a colour left out at the end would
    // become 0, which is black. The last number is the floor kind.
    static const std::vector<StageVenue> venues {
        { "led", "LED stage", "Concert hall, moving lights",
          { 0x04050d, 0x16123a, 0x191637, 0x3b1420, 0x60a5fa, 0xa78bfa, 0xf472b6, 0x22d3ee, 0x1e1b4b, 0x7c3aed, 0x0ea5e9 }, 0 },
        { "tea", "Tea room", "Warm, yellow bulbs",
          { 0x0e0805, 0x3a2213, 0x2a190d, 0x4a2a12, 0xfbbf24, 0xf59e0b, 0xfde68a, 0xfde68a, 0x451a03, 0xb45309, 0xf59e0b }, 1 },
        { "fest", "Open-air festival", "Night sky, coloured lights",
          { 0x01030c, 0x0c2440, 0x17202e, 0x1f2937, 0x22d3ee, 0x34d399, 0xfacc15, 0x34d399, 0x022c22, 0x0891b2, 0x22c55e }, 2 },
    };
    return venues;
}
} // namespace mrcam
