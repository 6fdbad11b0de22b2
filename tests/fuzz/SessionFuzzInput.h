#pragma once

// How both session fuzz targets turn fuzzer bytes into a session block. The
// first byte picks how the rest is used: as the whole block, as the XML text
// inside a well-formed block header, or spliced into the XML of a real
// session, so mutations reach the parser and the restore logic and not only
// the header check. The seed corpus (tests/fuzz/corpus/session) holds real
// blocks in the first form.

#include "PluginProcessor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace nimb::fuzz
{
inline juce::MemoryBlock blockAround (const void* text, std::size_t bytes)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (bytes));
    out.write (text, bytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::String realSessionText()
{
    NimbReverbAudioProcessor processor;
    processor.setActiveSlot (true);
    processor.setMixLock (true);
    processor.getRecordedPreset().set ({ 3, "Mine" });
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
}

inline juce::MemoryBlock blockFor (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};

    const auto mode = data[0] % 3;
    ++data;
    --size;

    if (mode == 0)
        return { data, size };

    if (mode == 1)
        return blockAround (data, size);

    // Splice the input into a real session at an offset taken from its first two bytes.
    static const std::string session = realSessionText().toStdString();
    const std::size_t at = size >= 2 ? (static_cast<std::size_t> (data[0]) << 8 | data[1]) % (session.size() + 1) : 0;
    const auto skip = std::min<std::size_t> (size, 2);
    std::string spliced = session.substr (0, at);
    spliced.append (reinterpret_cast<const char*> (data + skip), size - skip);
    spliced.append (session.substr (at));
    return blockAround (spliced.data(), spliced.size());
}
} // namespace nimb::fuzz
