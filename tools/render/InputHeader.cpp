/*
 * Reads the first bytes of a WAV, AIFF or FLAC stream by hand and decides what a reader should be
 * shown instead of the header. That is a rewritten sample-size field for PCM whose samples do not
 * fill whole bytes, a zeroed frame count for FLAC, or a refusal text. inspectInputHeader picks the
 * container from the first 12 bytes and calls one inspector. The WAV and AIFF inspectors walk the
 * chunk list through findChunk, and all of them decode fields with the byte-order helpers.
 */
#include "render/InputHeader.h"

#include <array>
#include <cstring>

namespace nimb::render
{
namespace
{
using Bytes = std::vector<unsigned char>;

Bytes readAt (juce::InputStream& in, juce::int64 offset, int count)
{
    // A failed seek or a short read gives an empty vector, which every caller treats as no usable
    // header. This also covers a file shorter than the field asked for.
    Bytes bytes (static_cast<std::size_t> (count));
    if (! in.setPosition (offset) || in.read (bytes.data(), count) != count)
        return {};
    return bytes;
}

bool hasTag (const Bytes& bytes, std::size_t at, const char* tag)
{
    // The size is checked first, so a tag past the end of a short read counts as absent instead of
    // being read out of range.
    return bytes.size() >= at + 4 && std::memcmp (bytes.data() + at, tag, 4) == 0;
}

// Bytes are shifted in one at a time, so the result does not depend on the host's byte order.
// Callers must already know that the two or four bytes lie inside b.
unsigned littleEndian16 (const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8u); }
juce::uint32 littleEndian32 (const Bytes& b, std::size_t at)
{
    return static_cast<juce::uint32> (b[at] | (b[at + 1] << 8u) | (b[at + 2] << 16u)) | (static_cast<juce::uint32> (b[at + 3]) << 24u);
}
unsigned bigEndian16 (const Bytes& b, std::size_t at) { return (b[at] << 8u) | b[at + 1]; }
juce::uint32 bigEndian32 (const Bytes& b, std::size_t at)
{
    return (static_cast<juce::uint32> (b[at]) << 24u) | static_cast<juce::uint32> ((b[at + 1] << 16u) | (b[at + 2] << 8u) | b[at + 3]);
}

// The sample size field rewritten to the whole bytes the samples occupy, so a
// reader reads each sample as the left-justified value it is.
HeaderPatch containerSizePatch (juce::int64 fieldOffset, int containerBits, bool bigEndian)
{
    // The value is split into two bytes in the file's own order. For example, 24 bits is written
    // as 24, 0 for WAV and as 0, 24 for AIFF.
    const auto low = static_cast<char> (containerBits & 0xff), high = static_cast<char> ((containerBits >> 8) & 0xff);
    return { fieldOffset, bigEndian ? std::vector<char> { high, low } : std::vector<char> { low, high } };
}

// Rounds up to whole bytes: 20 gives 24, 12 gives 16, and 16 stays 16.
int containerBitsFor (int bits) { return (bits + 7) / 8 * 8; }

// A chunk list of 8-byte headers (RIFF or IFF), walked to the first chunk named `wanted`.
std::optional<std::pair<juce::int64, juce::uint32>> findChunk (juce::InputStream& in, const char* wanted, bool bigEndian)
{
    // Chunks begin after the 12-byte container header, which holds the tag, the size and the form
    // type.
    juce::int64 at = 12;
    // At most 256 chunks are looked at, so a damaged size field cannot keep the walk going for
    // ever.
    for (int chunk = 0; chunk < 256; ++chunk)
    {
        const auto head = readAt (in, at, 8);
        if (head.empty())
            return std::nullopt;
        const auto size = bigEndian ? bigEndian32 (head, 4) : littleEndian32 (head, 4);
        if (hasTag (head, 0, wanted))
            return std::make_pair (at + 8, size);
        if (hasTag (head, 0, "data") || hasTag (head, 0, "SSND"))
            return std::nullopt; // the format must come first; a reader refuses the file
        // Chunks are padded to an even length, so an odd size skips one more byte. For example, a
        // 13-byte chunk at offset 12 moves the walk to 12 + 8 + 13 + 1 = 34.
        at += 8 + static_cast<juce::int64> (size) + (size & 1);
    }
    return std::nullopt;
}

InputHeader inspectWav (juce::InputStream& in)
{
    InputHeader header;
    const auto chunk = findChunk (in, "fmt ", false);
    if (! chunk || chunk->second < 16)
        return header;

    // The basic fmt body is 16 bytes; 40 bytes also take in the extensible form's valid-bits field
    // and subformat.
    const auto fmt = readAt (in, chunk->first, chunk->second >= 40 ? 40 : 16);
    if (fmt.empty())
        return header;

    // In the extensible form the real format code is the first two bytes of the subformat, at
    // offset 24.
    const bool extensible = littleEndian16 (fmt, 0) == 0xfffe && fmt.size() >= 40;
    const auto format = extensible ? littleEndian16 (fmt, 24) : littleEndian16 (fmt, 0);
    const auto channels = static_cast<int> (littleEndian16 (fmt, 2));
    const auto blockAlign = static_cast<int> (littleEndian16 (fmt, 12));
    const auto bits = static_cast<int> (littleEndian16 (fmt, 14));

    constexpr unsigned pcm = 1, ieeeFloat = 3;
    // The refusal is set here, but the header is returned by the next check, because a float
    // format is not PCM.
    if (format == ieeeFloat && bits != 32)
        header.refusal = "the input's " + juce::String (bits) + "-bit floating-point samples are not supported (32-bit are)";

    if (format != pcm || channels <= 0 || bits <= 0 || bits > 32)
        return header;

    // Take 20-bit stereo in 3-byte containers: blockAlign must be 2 · 24 / 8 = 6. A tightly packed
    // layout gives another value and is refused.
    const int container = containerBitsFor (bits);
    if (container != bits)
    {
        if (blockAlign != channels * container / 8)
        {
            header.refusal = "the input packs its " + juce::String (bits) + "-bit samples into " + juce::String (blockAlign)
                           + "-byte frames, which is not supported";
            return header;
        }
        // The patch covers the bits-per-sample field at offset 14 of fmt, so the reader sees 24
        // and reads each sample left-justified in its 3 bytes.
        header.patch = containerSizePatch (chunk->first + 14, container, false);
        header.validBits = bits;
        return header;
    }

    // When samples fill their bytes, only the extensible header can say that fewer bits carry
    // sound. For example, 24 valid bits in 32 gives validBits 24.
    if (extensible)
        if (const auto valid = static_cast<int> (littleEndian16 (fmt, 18)); valid > 0 && valid < bits)
            header.validBits = valid;
    return header;
}

InputHeader inspectAiff (juce::InputStream& in, bool compressedForm)
{
    InputHeader header;
    const auto chunk = findChunk (in, "COMM", true);
    if (! chunk || chunk->second < 18)
        return header;

    // The plain AIFF COMM body is 18 bytes; AIFF-C adds its 4-byte encoding tag at offset 18.
    const auto comm = readAt (in, chunk->first, chunk->second >= 22 ? 22 : 18);
    if (comm.empty())
        return header;

    // AIFF-C names its encoding; only its integer ones are PCM.
    if (compressedForm && comm.size() >= 22 && ! hasTag (comm, 18, "NONE") && ! hasTag (comm, 18, "twos") && ! hasTag (comm, 18, "sowt"))
        return header;

    // The sample size sits at offset 6, after the 2-byte channel count and the 4-byte frame count.
    const auto bits = static_cast<int> (bigEndian16 (comm, 6));
    const int container = containerBitsFor (bits);
    // Unlike the WAV path, no frame-size check is made; only a size that does not fill its bytes
    // is patched.
    if (bits > 0 && bits <= 32 && container != bits)
    {
        header.patch = containerSizePatch (chunk->first + 6, container, true);
        header.validBits = bits;
    }
    return header;
}

// The STREAMINFO block must come first; an ID3v2 tag may stand before the stream.
InputHeader inspectFlac (juce::InputStream& in, juce::int64 streamStart)
{
    InputHeader header;
    const auto start = readAt (in, streamStart, 26);
    // The first metadata block must be STREAMINFO, which is type 0 in the low seven bits of byte
    // 4; the top bit there is the last-block flag.
    if (start.empty() || ! hasTag (start, 0, "fLaC") || (start[4] & 0x7f) != 0)
        return header;

    // 36 bits: the low four of byte 21, then bytes 22 to 25.
    const auto declared = (static_cast<juce::int64> (start[21] & 0x0f) << 32) | static_cast<juce::int64> (bigEndian32 (start, 22));
    // The count is kept for the caller, while the patch below hides it from the reader.
    header.flacDeclaredFrames = declared;
    // Five bytes from offset 21 are rewritten. The high four bits of byte 21, which belong to
    // another field, are kept, and the 36-bit count becomes 0.
    header.patch = HeaderPatch { streamStart + 21, { static_cast<char> (start[21] & 0xf0), 0, 0, 0, 0 } };
    return header;
}

juce::int64 id3TagLength (const Bytes& start)
{
    // Without an ID3 tag this gives 0, so FLAC is then looked for at the very start of the stream.
    if (start.size() < 10 || std::memcmp (start.data(), "ID3", 3) != 0)
        return 0;
    // Four 7-bit bytes, then the ten-byte header and an optional footer.
    const juce::int64 body = (start[6] & 0x7f) << 21 | (start[7] & 0x7f) << 14 | (start[8] & 0x7f) << 7 | (start[9] & 0x7f);
    // For example, size bytes 0, 0, 2, 1 give 2 · 128 + 1 = 257, so the stream starts at 267, or
    // at 277 when the footer flag is set.
    return 10 + body + ((start[5] & 0x10) != 0 ? 10 : 0);
}
} // namespace

InputHeader inspectInputHeader (juce::InputStream& stream)
{
    // Remembered so the stream goes back to it whichever branch is taken.
    const auto originalPosition = stream.getPosition();
    InputHeader header;

    // Twelve bytes cover the container tag, its size and the form type, as well as the ten-byte
    // ID3 header.
    const auto start = readAt (stream, 0, 12);
    if (hasTag (start, 0, "RIFF") || hasTag (start, 0, "RF64"))
    {
        if (hasTag (start, 8, "WAVE"))
            header = inspectWav (stream);
    }
    else if (hasTag (start, 0, "FORM"))
    {
        if (hasTag (start, 8, "AIFF") || hasTag (start, 8, "AIFC"))
            header = inspectAiff (stream, hasTag (start, 8, "AIFC"));
    }
    else if (! start.empty())
    {
        // Any other non-empty start is tried as FLAC, after skipping an ID3 tag if one is there.
        // Without the fLaC tag, the answer is an empty header.
        header = inspectFlac (stream, id3TagLength (start));
    }

    // Restored so a reader built afterwards on this stream starts where it would have without the
    // inspection.
    stream.setPosition (originalPosition);
    return header;
}

} // namespace nimb::render
