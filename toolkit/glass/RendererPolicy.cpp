/*
 * Decides which rendering engine a window should use from two environment values and applies that
 * choice to the component's native window. chooseRenderer works only on the strings it is given: a
 * non-zero force value beats a non-zero enable value, and native engines are tried in a fixed
 * order of preference. applyRendererPolicy reads the environment, sets the engine it gets back,
 * then reads the engine the window actually reports and returns it together with the full list of
 * engines.
 */
#include "RendererPolicy.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace plexa
{
namespace
{
const juce::String softwareRenderer ("Software Renderer");
const juce::StringArray nativeRenderers { "Direct2D", "CoreGraphics Renderer" }; // in order of preference
} // namespace

int readEnvironmentInteger (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const auto* begin = utf8.c_str();
    char* end = nullptr;

    // strtol sets errno only when it fails, so it is cleared first to tell an overflow apart from
    // an error left over from an earlier call.
    errno = 0;
    const auto value = std::strtol (begin, &end, 10);

    // A string with no digits leaves end at begin and reads as 0. Trailing text is ignored, so
    // "3abc" reads as 3. The range check catches values that fit in a long but not in an int, such
    // as "2147483648" where long is 64 bits.
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return 0;

    return (int) value;
}

RendererChoice chooseRenderer (const juce::StringArray& engineNames,
                               const juce::String& enableNativeText,
                               const juce::String& forceSoftwareText)
{
    const auto enable = readEnvironmentInteger (enableNativeText);
    const auto force = readEnvironmentInteger (forceSoftwareText);

    RendererChoice choice;
    // Enable "1" with force "1" gives false, and so does enable "abc", which reads as 0.
    choice.nativeRequested = force == 0 && enable != 0;

    if (! choice.nativeRequested)
    {
        // indexOf gives -1 when no engine has that exact name, which leaves the window's current
        // engine untouched.
        choice.engineToSelect = engineNames.indexOf (softwareRenderer);
        return choice;
    }

    // The first name in the preference list that the window offers wins. If none is offered,
    // engineToSelect stays -1 and nativeApplied stays false, even though nativeRequested is true.
    for (const auto& native : nativeRenderers)
    {
        if (const auto index = engineNames.indexOf (native); index >= 0)
        {
            choice.engineToSelect = index;
            choice.nativeApplied = true;
            break;
        }
    }

    return choice;
}

RendererPolicyResult applyRendererPolicy (juce::Component& component)
{
    RendererPolicyResult result;
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return result;

    const auto names = peer->getAvailableRenderingEngines();
    result.available = names.joinIntoString (", ");

    const auto choice = chooseRenderer (names,
                                        juce::SystemStats::getEnvironmentVariable ("PLEXA_ENABLE_NATIVE_RENDERER", {}),
                                        juce::SystemStats::getEnvironmentVariable ("PLEXA_FORCE_SOFTWARE_RENDERER", {}));

    if (choice.engineToSelect >= 0)
        peer->setCurrentRenderingEngine (choice.engineToSelect);

    result.nativeRequested = choice.nativeRequested;
    result.nativeApplied = choice.nativeApplied;
    // The engine is read back from the window rather than taken from the choice, so the result
    // shows what is actually in use.
    result.activeIndex = peer->getCurrentRenderingEngine();
    // The bounds check covers -1 and any index outside the names that were listed.
    result.active = juce::isPositiveAndBelow (result.activeIndex, names.size()) ? names[result.activeIndex]
                                                                                 : juce::String ("unknown");
    return result;
}
} // namespace plexa
