#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace kalder::presets
{

// Outcome codes shared by every preset operation. The numbers are stable:
// callers and tests compare them, so a code is never renumbered or reused.
enum ResultCode : std::int32_t
{
    kOk = 0,
    kBadName = 1,
    kNoFolder = 2,
    kWriteFailed = 3,
    kReadFailed = 4,
    kFileMissing = 5,
    kNotOwned = 6,
    kTooLarge = 7,
    kMalformed = 8,
    kOtherProduct = 9,
    kNewerVersion = 10,
    kAlreadyExists = 11,
    kWrongThread = 13,
    kChangedOnDisk = 14,
};

// What an operation reports: a code and the English text the editor shows
// (empty on success). Failures are returned, never thrown.
struct PresetResult
{
    std::int32_t code = kOk;
    std::string message;

    bool ok() const noexcept { return code == kOk; }

    static PresetResult success() { return {}; }
    static PresetResult failure (std::int32_t failureCode, std::string text) { return { failureCode, std::move (text) }; }
};

} // namespace kalder::presets
