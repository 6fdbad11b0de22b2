#pragma once

// The real processor set up for one setting, fed stereo blocks the way a host feeds it.

#include "realised-decay/RealisedDecaySetting.h"

#include "PluginProcessor.h"

#include <memory>
#include <string>

namespace nimb::realised
{
class ProcessorRig
{
public:
    /** Prepared at the setting's rate for its host block size, every setting of it applied. */
    explicit ProcessorRig (const Setting& setting);

    /** A parameter in its own units; false for an unknown ID. */
    bool set (const std::string& id, float plainValue);

    /** One host block, in place (at most the setting's block size is not required). */
    void process (float* left, float* right, int count);

    NimbReverbAudioProcessor& processor() noexcept { return *plugin; }

private:
    std::unique_ptr<NimbReverbAudioProcessor> plugin;
};
} // namespace nimb::realised
