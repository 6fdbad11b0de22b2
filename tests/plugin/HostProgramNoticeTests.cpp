// A VST3 host hears of a program picked in the editor through its unit handler, the way Ardour
// keeps its preset display: JUCE's wrapper hands the processor the host's component handler.

#include "PluginProcessor.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cstring>
#include <utility>
#include <vector>

namespace
{
const Steinberg::TUID unitHandlerId = INLINE_UID (0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);

// A host's component handler that is also its unit handler, and records what it is told.
class RecordingUnitHandler : public Steinberg::Vst::IUnitHandler
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID id, void** object) override
    {
        if (std::memcmp (id, unitHandlerId, sizeof (Steinberg::TUID)) != 0)
        {
            *object = nullptr;
            return Steinberg::kNoInterface;
        }
        addRef();
        *object = static_cast<Steinberg::Vst::IUnitHandler*> (this);
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

    Steinberg::tresult PLUGIN_API notifyUnitSelection (Steinberg::Vst::UnitID) override { return Steinberg::kResultOk; }

    Steinberg::tresult PLUGIN_API notifyProgramListChange (Steinberg::Vst::ProgramListID list, Steinberg::int32 program) override
    {
        told.emplace_back (list, program);
        return Steinberg::kResultOk;
    }

    int references = 0;
    std::vector<std::pair<Steinberg::Vst::ProgramListID, Steinberg::int32>> told;
};

// The ID of the one program list JUCE's VST3 wrapper offers: its program parameter's, 'prst'.
constexpr Steinberg::Vst::ProgramListID wrappersProgramList = 0x70727374;
} // namespace

TEST (HostProgramNotice, APickInTheEditorIsAnnouncedAsTheCurrentProgramAndNothingElseIs)
{
    RecordingUnitHandler host;
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        NimbReverbAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        auto* extensions = dynamic_cast<juce::VST3ClientExtensions*> (&processor);
        ASSERT_NE (extensions, nullptr) << "the wrapper has no way to hand the processor the host's handler";
        extensions->setIComponentHandler (&host);

        // The host's own changes it knows of already; slots and the lock are no program.
        processor.setCurrentProgram (7);
        processor.setActiveSlot (true);
        processor.setMixLock (true);
        EXPECT_TRUE (host.told.empty());

        processor.chooseProgram (5);
        processor.chooseProgram (5); // picked again
        processor.chooseProgram (0); // "Default"
        const decltype (host.told) expected { { wrappersProgramList, 5 }, { wrappersProgramList, 5 }, { wrappersProgramList, 0 } };
        EXPECT_EQ (host.told, expected);
        EXPECT_EQ (host.references, 1) << "the handler is held while the processor lives";
    }
    EXPECT_EQ (host.references, 0) << "the handler is let go with the processor";
}
