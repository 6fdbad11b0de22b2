#pragma once

// The few facts of an input's header that the renderer reads itself, because
// JUCE's readers would misread them: PCM samples that do not fill their bytes
// (20 bits in three, 12 in two), which the WAV and AIFF readers take for
// packed samples and turn into silence, and the frame count a FLAC stream
// declares, which its reader believes and pads with silence.

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace nimb::render
{

// Bytes a reader is shown in place of the file's own, at an offset.
struct HeaderPatch
{
    juce::int64 offset = 0;
    std::vector<char> bytes;
};

struct InputHeader
{
    // Shown to the reader so it reads what the file really holds.
    std::optional<HeaderPatch> patch;

    // For PCM whose samples do not fill their container: the bits that carry
    // sound (the rest are padding, zero by the format's rules). 0 otherwise.
    int validBits = 0;

    // For FLAC: the frame count in its header (0 when it declares none). The
    // patch then hides that count, so the reader counts the frames itself.
    std::optional<juce::int64> flacDeclaredFrames;

    // Set when the samples are laid out in a way no reader here can decode.
    juce::String refusal;
};

// Looks at the start of a WAV, AIFF or FLAC file; anything else gets an empty answer.
InputHeader inspectInputHeader (juce::InputStream& stream);

} // namespace nimb::render
