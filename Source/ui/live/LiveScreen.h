#pragma once

namespace mrlive
{
// The screens of the Livestream page, in tab order.
enum class Screen : int
{
    scenes = 0,
    edit = 1,
    mask = 2,
    output = 3, // its tab reads "Go live"
    stage = 4
};
} // namespace mrlive
