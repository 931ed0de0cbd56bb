#include "BackgroundScenePresets.h"

// clang-format off
const std::array<BackgroundScenePreset, numBackgroundScenePresets> backgroundScenePresets = {{
    { "night-drive",    "Lái xe đêm",   "Lái xe",     true, 0xfffbbf24 },
    { "sunset-drive",   "Đường chiều",  "Lái xe",     true, 0xfffed7aa },
    { "river-boat",     "Sông quê",     "Đồng quê",   true, 0xfffed7aa },
    { "fireflies",      "Đom đóm",      "Đồng quê",   true, 0xffd9f99d },
    { "moon-village",   "Trăng quê",    "Đồng quê",   true, 0xfffef9c3 },
    { "rice-field",     "Đồng lúa",     "Đồng quê",   true, 0xfffde047 },
    { "sea",            "Biển xanh",    "Biển",       true, 0xffffffff },
    { "sunset-hills",   "Hoàng hôn",    "Hoàng hôn",  true, 0xfffdba74 },
    { "falling-petals", "Hoa đào rơi",  "Hoa",        true, 0xfff9a8d4 },
    { "lotus-pond",     "Đầm sen",      "Hoa",        true, 0xfff9a8d4 },
    { "fireworks",      "Pháo hoa",     "Lễ hội",     true, 0xfffde68a },
    { "starry-sky",     "Trời sao",     "Bầu trời",   true, 0xffc7d2fe },
    { "rain-window",    "Mưa bên hiên", "Mưa",        true, 0xffe2e8f0 },
    { "city-rain",      "Phố mưa",      "Phố đêm",    true, 0xff93c5fd },
    { "city-night",     "Phố đêm",      "Phố đêm",    true, 0xfffbbf24 },
    { "mountain-pass",  "Đèo núi",      "Núi rừng",   true, 0xffffffff },
    { "violet-glow",    "Ánh tím",      "Trừu tượng", true, 0xfff0abfc },
}};
// clang-format on
