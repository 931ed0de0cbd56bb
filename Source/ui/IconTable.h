#pragma once

// Raw outline data of the icon set, one row per icon number, written by
// scripts/gen-icons.mjs into IconTable.cpp. Coordinates are on the 24-unit grid.

namespace StudioIcons::table
{
struct Piece
{
    enum class Kind
    {
        svg,         // path data in `svg`
        ellipse,     // box x, y, w, h
        roundedRect  // box x, y, w, h with the same corner size on all four corners
    };

    Kind kind;
    const char* svg;
    float x, y, w, h, corner;
};

struct Row
{
    const Piece* pieces;
    int numPieces;
};

constexpr int numRows = 160;
extern const Row rows[numRows];
} // namespace StudioIcons::table
