#pragma once

#include "presets/platform/FileStatus.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace kalder::presets
{

// The headers of preset files already read, kept by the file's identity, size
// and times, so a folder listed again costs a look at each file's status and
// reads only what is new or changed since. Each listing reads at most a budget
// of headers: a folder shared with thousands of other products' presets is read
// a share at a time, one listing after another, never all at once. Message
// thread only; one per menu.
class HeaderCache
{
public:
    static constexpr int defaultReadsPerListing = 1000;

    explicit HeaderCache (int readsPerListing = defaultReadsPerListing) : budget (readsPerListing) {}

    // Starts a listing: its read budget, and what the listing before it saw.
    void beginListing();
    // Forgets the files the listing did not come across.
    void endListing();

    // The product and name in the header of the regular file at path; false
    // when it has none, or when it would have to be read with no reads left.
    bool header (const std::string& path, std::string& product, std::string& name);

    int readsInLastListing() const noexcept { return budget - readsLeft; }
    bool ranOutInLastListing() const noexcept { return ranOut; }

private:
    struct Known
    {
        platform::FileStatus status;
        bool hasHeader = false;
        std::string product, name;
        unsigned listing = 0;
    };

    const int budget;
    int readsLeft = 0;
    bool ranOut = false;
    unsigned listing = 0;
    std::unordered_map<std::string, Known> known;
};

} // namespace kalder::presets
