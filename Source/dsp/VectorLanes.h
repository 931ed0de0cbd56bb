#pragma once

// Four floats, four ints or two doubles in one register, by the compilers' vector extensions: the
// loops that run several bands, lines or samples at once with the arithmetic of one.
typedef float Floats4 __attribute__ ((vector_size (16)));
typedef int Ints4 __attribute__ ((vector_size (16)));
typedef double Doubles2 __attribute__ ((vector_size (16)));

// The lanes a, b, c, d of x and y taken as one row of eight ({x[0..3], y[0..3]}).
template <int a, int b, int c, int d>
inline Floats4 pickLanes (Floats4 x, Floats4 y) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector (x, y, a, b, c, d);
#else
    return __builtin_shuffle (x, y, Ints4 { a, b, c, d });
#endif
}
