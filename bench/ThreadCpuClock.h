#pragma once

#include <time.h>

namespace nimb::bench
{
/** The calling thread's CPU time in seconds: what a measured piece of work cost, whatever else the
    machine was doing at the time. */
inline double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}
} // namespace nimb::bench
