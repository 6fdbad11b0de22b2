#pragma once

#include <filesystem>

// The number of threads this process runs now.
inline int threadsOfThisProcess()
{
    int count = 0;

    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        ++count;

    return count;
}
