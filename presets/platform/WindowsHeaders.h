#pragma once

// The Windows API for the platform layer's Windows branches, without the
// min and max macros that would break std::min and std::max.
#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif
