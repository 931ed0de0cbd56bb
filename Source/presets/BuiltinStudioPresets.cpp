#include "presets/BuiltinStudioPresets.h"

#include <juce_core/juce_core.h>

// clang-format off
const std::array<BuiltinStudioPreset, numBuiltinStudioPresets> builtinStudioPresets { {
    //                                                                                             tune tm lowcut  eq2   eq3   eq4  eq5  eq6  deEss comp cm  rev rm  retune hum  flex  vib  short echo
    { NEEDS_TRANS ("Live Stream"), NEEDS_TRANS ("All-round streaming voice: clear, polished, a touch of hall"),                 50, 0,  85,  -1,   -2,    0, 2.5,   3,  55,  50, 0, 30, 1,  -1,  -1,  -1,  -1,  -1,  -1 },
    { NEEDS_TRANS ("Pop Ballad"), NEEDS_TRANS ("Modern ballad: smooth correction, airy top, long hall"),                        60, 0,  90,  -1, -2.5, -0.5,   3,   4,  60,  50, 0, 40, 1,  -1,  -1,  -1,  -1,  -1,  -1 },
    { NEEDS_TRANS ("Lush Echo Ballad"), NEEDS_TRANS ("Karaoke-style big echo and reverb that many VN listeners love"),          45, 1,  80, 0.5, -1.5,    0,   2,   3,  50,  45, 1, 50, 3,  -1,  -1,  -1,  -1,  -1,  -1 },
    { NEEDS_TRANS ("Trap / Hard Tune"), NEEDS_TRANS ("Robotic instant snap for trap, R&B and remix hooks"),                     95, 2, 120,  -3,   -3,  0.5,   4,   5,  65,  65, 2, 22, 2,  -1,  -1,  -1,  -1,  -1,  -1 },
    { NEEDS_TRANS ("Acoustic Natural"), NEEDS_TRANS ("Light touch for guitar / piano sets - sounds like you, only steadier"),   25, 1,  70, 0.5,   -1,    0, 1.5,   2,  40,  35, 1, 18, 0,  -1,  -1,  -1,  -1,  -1,  -1 },
    { NEEDS_TRANS ("Podcast / Talk"), NEEDS_TRANS ("Speaking voice for chatting with viewers: no tuning, clear and even"),       0, 3,  90,  -1,   -3,    0,   3, 1.5,  50,  60, 3,  5, 0,  -1,  -1,  -1,  -1,  -1,  -1 },
    { NEEDS_TRANS ("Bolero"), NEEDS_TRANS ("Warm, full voice with echo; keeps slides and ornaments (luyen lay)"),               30, 1,  70, 1.5,   -1,  0.5, 1.5, 1.5,  40,  40, 1, 48, 3,  -1,  -1,  -1,  -1,  -1,  -1 },
    { NEEDS_TRANS ("Male Warm Ballad"), NEEDS_TRANS ("Deeper male voices: body kept, mud removed, presence lifted"),            55, 0,  75, 1.5,   -2, -0.5, 2.5,   3,  55,  50, 0, 38, 1,  -1,  -1,  -1,  -1,  -1,  -1 },
    { NEEDS_TRANS ("Female Bright Ballad"), NEEDS_TRANS ("Higher female voices: less boom and nasal tone, silky air"),          55, 0, 120,  -2, -1.5,   -1,   2,   4,  65,  45, 0, 38, 1,  -1,  -1,  -1,  -1,  -1,  -1 },
    { NEEDS_TRANS ("V-Pop Bright"), NEEDS_TRANS ("Upbeat V-Pop: bright, tight and upfront with a short plate"),                 70, 0, 100,  -2, -2.5,    0, 3.5,   5,  65,  55, 0, 30, 2,  -1,  -1,  -1,  -1,  -1,  -1 },
    { NEEDS_TRANS ("Rap / Hip-hop"), NEEDS_TRANS ("Punchy and dry so every word lands; light tuning only"),                     20, 0, 100,  -2,   -3,    1, 3.5,   3,  60,  70, 2, 10, 0,  -1,  -1,  -1,  -1,  -1,  -1 },
    { "Folk Lyrical", NEEDS_TRANS ("Newly written folk-style songs: clear and soft, light slow Tune that keeps every ornament"),
                                                                                                    30, 1,  85,   1, -1.5,    0, 1.5, 2.5,  45,  40, 1, 38, 1, 130,  55,  60, 100,  12,  12 },
    { "Quan Ho & Cheo", NEEDS_TRANS ("Northern folk: round, ringing voice with ornaments (nay hat), village-hall space, no Tune"),
                                                                                                     0, 3,  90,   0,   -2,  0.5, 1.5,   2,  40,  30, 1, 36, 1,  -1,  -1,  -1,  -1,  14,   6 },
    { "Ca Hue", NEEDS_TRANS ("Hue chamber songs: soft, warm and intimate, long quiet tails, no Tune (hoi ai, hoi oan)"),
                                                                                                     0, 3,  80,   1,   -1, -0.5, 0.5, 1.5,  45,  28, 1, 34, 1,  -1,  -1,  -1,  -1,  15,   8 },
    { "Vi Giam & Ho Quang", NEEDS_TRANS ("Central folk calls (Nghe Tinh vi giam, Quang Nam ho): plain, honest voice, clear diction, no Tune"),
                                                                                                     0, 3,  95, -0.5, -2.5,   1,   2, 1.5,  40,  45, 0, 32, 1,  -1,  -1,  -1,  -1,  12,   5 },
    { "Cai Luong & Vong Co", NEEDS_TRANS ("Southern opera: full, sobbing voice (xuong xe), wide vibrato, stage hall and echo, no Tune"),
                                                                                                     0, 3,  75, 1.5,   -1,    0, 1.5, 2.5,  50,  45, 1, 44, 1,  -1,  -1,  -1,  -1,  15,  20 },
    { "Southern Folk (Ly, Ho)", NEEDS_TRANS ("Southern ly and ho: sweet and bright, gentle hall, no Tune so the southern modes stay true"),
                                                                                                     0, 3,  85, 0.5, -1.5,    0,   2,   3,  50,  40, 1, 36, 1,  -1,  -1,  -1,  -1,  12,  14 },
} };
// clang-format on
