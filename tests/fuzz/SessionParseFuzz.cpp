// libFuzzer target for the session block's parse-and-sanitise layer alone
// (nimb::session::read and the parameter tree rebuilder), without a processor
// per input: one instance, built once, only lends its parameter layout. So it
// runs thousands of inputs a second where session_state_fuzz runs about 150.
//
// Whatever the bytes, read must return without crashing, hanging or
// allocating without bound, give at most one of its two forms, and every
// parameter set it gives must hold each known parameter once, in the tree's
// order, finite, inside its range and, for choices and switches, on a whole
// index; a recorded program must exist or be none. (That what was read saves
// and restores unchanged is session_state_fuzz's part.)

#include "SessionFuzzInput.h"
#include "SessionState.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "session parsing broke its contract: %s\n", what);
        std::abort();
    }
}

struct Layout
{
    Layout()
    {
        for (const auto& child : reference)
            parameters.push_back ({ child.getProperty ("id").toString(),
                                    processor.getParameterTree().getParameter (child.getProperty ("id").toString()) });
    }

    struct Expected
    {
        juce::String id;
        juce::RangedAudioParameter* parameter;
    };

    NimbReverbAudioProcessor processor;
    nimb::ParameterTreeRebuilder rebuilder { processor.getParameterTree() };
    juce::ValueTree reference = processor.getParameterTree().copyState();
    std::vector<Expected> parameters; // in the tree's order
};

Layout* layout = nullptr;
const juce::Identifier idProperty { "id" }, valueProperty { "value" };

void requireSaneSet (const juce::ValueTree& set)
{
    require (set.getType() == layout->reference.getType(), "a parameter set keeps its type");
    require (set.getNumChildren() == (int) layout->parameters.size(), "every known parameter, once");

    for (int i = 0; i < set.getNumChildren(); ++i)
    {
        const auto child = set.getChild (i);
        const auto& expected = layout->parameters[(std::size_t) i];
        require (child.getProperty (idProperty).toString() == expected.id, "parameters in the tree's order");
        require (child.getNumProperties() == 2, "nothing but an ID and a value");

        auto* parameter = expected.parameter;
        require (parameter != nullptr, "only known parameters");
        const auto& range = parameter->getNormalisableRange();
        const auto value = static_cast<double> (child.getProperty (valueProperty));
        require (std::isfinite (value), "values are finite");
        require (value >= range.start && value <= range.end, "values lie in their ranges");
        if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr || dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            require (value == std::round (value), "choices and switches sit on a whole index");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static auto* juceForTheRun = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceForTheRun);
    layout = new Layout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto block = nimb::fuzz::blockFor (data, size);
    const auto restored = nimb::session::read (block.getData(), static_cast<int> (block.getSize()), layout->rebuilder);
    require (! (restored.document && restored.parameterSet), "one form at most");

    if (restored.parameterSet)
        requireSaneSet (*restored.parameterSet);

    if (restored.document)
    {
        requireSaneSet (restored.document->slots.slotA);
        requireSaneSet (restored.document->slots.slotB);
        const int program = restored.document->shown.program;
        require (program >= -1 && program <= 43, "the recorded program exists or is none");
    }
    return 0;
}
