#include "HostProgramNotice.h"

#include <pluginterfaces/vst/ivstunits.h>

namespace nimb
{
namespace
{
    // The interface's identity, spelt out: its FUID constant is only defined inside the VST3
    // wrapper, and this file is part of every format.
    const Steinberg::TUID unitHandlerId = INLINE_UID (0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);

    // JUCE's VST3 wrapper offers one program list, named by the ID of its program parameter ('prst').
    constexpr Steinberg::Vst::ProgramListID programListId = 0x70727374;
} // namespace

HostProgramNotice::~HostProgramNotice() { setComponentHandler (nullptr); }

void HostProgramNotice::setComponentHandler (Steinberg::FUnknown* handler)
{
    if (handler != nullptr)
        handler->addRef();

    if (componentHandler != nullptr)
        componentHandler->release();

    componentHandler = handler;
}

void HostProgramNotice::programChanged (int index) const
{
    if (componentHandler == nullptr)
        return;

    Steinberg::Vst::IUnitHandler* units = nullptr;

    if (componentHandler->queryInterface (unitHandlerId, reinterpret_cast<void**> (&units)) != Steinberg::kResultOk || units == nullptr)
        return;

    units->notifyProgramListChange (programListId, index);
    units->release();
}
} // namespace nimb
