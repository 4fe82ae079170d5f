#pragma once
// The clock of the benchmarks.

#include <windows.h>

// Seconds since an arbitrary start, from the performance counter.
inline double Seconds() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}
