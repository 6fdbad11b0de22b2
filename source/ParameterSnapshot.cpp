/*
 * Binds each parameter of the tree to a Source once, at construction: its atomic value, its range
 * ends and its default in plain units. read then fills a dsp::BlockParameters from those Sources
 * without locks. A Source read replaces a non-finite value with the default and clamps anything
 * else, so choice indices truncated by readIndex stay inside their tables. Construction throws
 * when an expected ID is absent, so a layout mismatch shows before any block is read.
 * tailLengthSeconds reads the same Sources to estimate how long output lasts after input stops.
 */
#include "ParameterSnapshot.h"
#include "engine/spaces/SpaceIndex.h"

#include "Parameters.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace nimb
{

float ParameterSnapshot::Source::read() const noexcept
{
    const float v = value->load (std::memory_order_relaxed);
    // The finiteness test must come first: jlimit's comparisons all fail for NaN, so NaN would
    // pass straight through the clamp.
    return std::isfinite (v) ? juce::jlimit (minimum, maximum, v) : fallback;
}

ParameterSnapshot::Source ParameterSnapshot::sourceOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id) const
{
    auto* parameter = tree.getParameter (id);
    auto* value = tree.getRawParameterValue (id);
    if (parameter == nullptr || value == nullptr)
    {
        // Every band ID shares one message, since only the prefix is checked.
        if (id.startsWith ("decayBand"))
            throw std::logic_error ("Nimb decay-band parameter is missing");
        throw std::logic_error ("Nimb parameter is missing: " + id.toStdString());
    }

    const auto& range = parameter->getNormalisableRange();
    // The fallback is converted to plain units to match the range ends; for DECAY that gives 2.0 s
    // inside 0.1..60.
    return { value, range.start, range.end, range.convertFrom0to1 (parameter->getDefaultValue()) };
}

ParameterSnapshot::ParameterSnapshot (juce::AudioProcessorValueTreeState& tree)
    : space (sourceOf (tree, param::space)),
      decay (sourceOf (tree, param::decay)),
      size (sourceOf (tree, param::size)),
      predelay (sourceOf (tree, param::predelay)),
      predelaySync (sourceOf (tree, param::predelaySync)),
      bloom (sourceOf (tree, param::bloom)),
      diffusion (sourceOf (tree, param::diffusion)),
      modRate (sourceOf (tree, param::modRate)),
      modDepth (sourceOf (tree, param::modDepth)),
      earlyLate (sourceOf (tree, param::earlyLate)),
      era (sourceOf (tree, param::era)),
      freeze (sourceOf (tree, param::freeze)),
      lowCut (sourceOf (tree, param::lowCut)),
      highCut (sourceOf (tree, param::highCut)),
      loTone (sourceOf (tree, param::loTone)),
      hiTone (sourceOf (tree, param::hiTone)),
      duckAmount (sourceOf (tree, param::duckAmount)),
      duckAttack (sourceOf (tree, param::duckAttack)),
      duckRelease (sourceOf (tree, param::duckRelease)),
      nimbBloom (sourceOf (tree, param::nimbBloom)),
      nimbInterval (sourceOf (tree, param::nimbInterval)),
      nimbDecay (sourceOf (tree, param::nimbDecay)),
      nimbTone (sourceOf (tree, param::nimbTone)),
      width (sourceOf (tree, param::width)),
      mix (sourceOf (tree, param::mix)),
      outTrim (sourceOf (tree, param::outTrim)),
      bypass (sourceOf (tree, param::bypass))
{
    for (int band = 0; band < param::numDecayBands; ++band)
        bandRatio[static_cast<std::size_t> (band)] = sourceOf (tree, param::decayBandId (band));
}

dsp::BlockParameters ParameterSnapshot::read (double hostBpm) const noexcept
{
    dsp::BlockParameters p;
    p.space = readIndex (space);
    p.decay = decay.read();
    p.size = size.read();
    p.predelayMs = predelay.read();
    // readIndex truncates the clamped float, so a host-written 2.7 picks entry 2. Entry 0 is read
    // even when sync is off; tailLengthSeconds treats index 0 as unsynced.
    p.predelayQuarters = param::syncQuarters[static_cast<std::size_t> (readIndex (predelaySync))];
    p.bloom = bloom.read();
    p.diffusion = diffusion.read();
    p.modRate = modRate.read();
    p.modDepth = modDepth.read();
    p.earlyLate = earlyLate.read();
    p.era = readIndex (era);
    for (std::size_t band = 0; band < bandRatio.size(); ++band)
        p.bandRatio[band] = bandRatio[band].read();
    // A switch counts as on only above 0.5, so a host-written 0.4 stays off.
    p.freeze = freeze.read() > 0.5f;
    p.lowCut = lowCut.read();
    p.highCut = highCut.read();
    p.loTone = loTone.read();
    p.hiTone = hiTone.read();
    p.duckAmount = duckAmount.read();
    p.duckAttack = duckAttack.read();
    p.duckRelease = duckRelease.read();
    p.nimbBloom = nimbBloom.read();
    p.nimbInterval = readIndex (nimbInterval);
    p.nimbDecay = nimbDecay.read();
    p.nimbTone = nimbTone.read();
    p.width = width.read();
    p.mix = mix.read();
    p.outTrim = outTrim.read();
    p.bypass = bypass.read() > 0.5f;
    // A missing, non-finite or non-positive tempo is passed on as 0.
    p.hostBpm = std::isfinite (hostBpm) && hostBpm > 0.0 ? hostBpm : 0.0;
    return p;
}

double ParameterSnapshot::tailLengthSeconds (double hostBpm) const noexcept
{
    // FREEZE sustains without end, so the tail is reported as infinite.
    if (freeze.read() > 0.5f)
        return std::numeric_limits<double>::infinity();

    // Starting at 1.0 means band ratios below one never shorten the tail below DECAY itself.
    double longestRatio = 1.0;
    for (const auto& band : bandRatio)
        longestRatio = std::max (longestRatio, static_cast<double> (band.read()));

    // A synced predelay lasts its note value at the host tempo, at most 500 ms, as the wet path plays it.
    double predelayMs = predelay.read();
    const auto sync = static_cast<std::size_t> (readIndex (predelaySync));
    if (sync > 0 && std::isfinite (hostBpm) && hostBpm > 20.0)
        predelayMs = std::min (500.0, 60000.0 / hostBpm * static_cast<double> (param::syncQuarters[sync]));

    // In the Nimb space the regeneration loop delays what it
    // re-injects by up to one grain window (80 ms) per pass and feeds back
    // with nimbDecay x 0.85; its ring is the time that feedback takes to fall 60 dB.
    constexpr double grainWindowSeconds = 0.08;
    double regenerationRing = 0.0;
    if (readIndex (space) == spaces::nimbSpace)
    {
        // nimbDecay is a percentage, so 100 gives feedback 0.85. log10 (0.85) is about -0.0706,
        // which makes the ring 0.08 x 3 / 0.0706 ≈ 3.4 s, plus one window ≈ 3.5 s.
        const double feedback = static_cast<double> (nimbDecay.read()) * 0.01 * 0.85;
        regenerationRing = grainWindowSeconds;
        // Below 0.0001 only the single window counts, which also keeps the logarithm's divisor
        // away from zero.
        if (feedback > 0.0001)
            regenerationRing += grainWindowSeconds * 3.0 / -std::log10 (feedback);
    }

    // Example: DECAY 2 s, longest band 1.5, predelay 20 ms, not the Nimb space: 3 + 0.02 + 0 + 0.5
    // = 3.52 s.
    return static_cast<double> (decay.read()) * longestRatio + predelayMs * 0.001 + regenerationRing + 0.5;
}

} // namespace nimb
