// libFuzzer target for the preset reader. Whatever the bytes, reading must
// either succeed with a complete preset that writes and reads back unchanged,
// or fail with one of the reader's codes and leave the record empty.

#include "presets/Fnv1a.h"
#include "presets/PresetFormat.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr const char* kProduct = "Tst1";

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "preset reader broke its contract: %s\n", what);
        std::abort();
    }
}

bool isReaderFailureCode (std::int32_t code)
{
    using namespace kalder::presets;
    return code == kTooLarge || code == kMalformed || code == kOtherProduct || code == kNewerVersion;
}

void checkReader (const char* data, std::size_t size)
{
    using namespace kalder::presets;

    Preset preset;
    preset.name = "left over";
    preset.extras = { { "stale", "value" } };

    const auto result = readPreset (data, size, kProduct, preset);

    if (! result.ok())
    {
        require (isReaderFailureCode (result.code), "unexpected failure code");
        require (! result.message.empty(), "failure without a message");
        require (preset == Preset {}, "failure left a partly filled record");
        return;
    }

    require (result.message.empty(), "success with a message");
    require (preset.product == kProduct && ! preset.name.empty(), "success without product or name");

    std::string written;
    require (serialize (preset, written).ok(), "a preset that was read cannot be written");
    Preset reread;
    require (readPreset (written.data(), written.size(), kProduct, reread).ok(), "a written preset cannot be read");
    require (reread == preset, "writing and reading changed the preset");
}

// Random bytes almost never carry a matching checksum; giving the input a
// correct end line lets the fuzzer reach every check of the body as well.
std::string withCorrectEndLine (const char* data, std::size_t size)
{
    std::string text (data, size);
    const auto endLine = text.rfind ("end ");
    text.resize (endLine == std::string::npos ? text.size() : endLine);
    std::string end = "end ";
    kalder::presets::detail::appendHex (end, kalder::presets::fnv1a64 (text), 16);
    return text + end + "\n";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    checkReader (text, size);
    const auto resealed = withCorrectEndLine (text, size);
    checkReader (resealed.data(), resealed.size());
    return 0;
}
