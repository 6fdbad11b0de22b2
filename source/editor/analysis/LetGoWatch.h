#pragma once

namespace nimb::ui
{
/** Where the tail rings on its own: sample by sample, from the tail and the level of what feeds
    it (what enters the tank after the predelay, and the early reflections beside it). The input
    lets go once the sound that fed the tail has fallen 40 dB below its peak and what is left of
    it adds to the tail no more than a tenth of the tail's energy (judged by how loud the tail
    came out of the sound); it comes back once it rises 12 dB above where it let go. Both are
    shares, not levels: a quiet program lets go where a loud one does, and a steady floor under
    the program (dither, hiss) neither holds the tail nor ends its decay. */
class LetGoWatch
{
public:
    enum class Change
    {
        none,
        letGo,   // a free decay starts with this sample
        returned // the free decay under way ended before this sample
    };

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    Change push (double tail, double feed) noexcept;

    bool isFree() const noexcept { return free; }

    /** How long the input fed the tail before the latest let-go: since it began to feed it
        after the free decay before (or since the watch began). */
    double excitationSeconds() const noexcept { return fedSamples / rate; }

private:
    bool hasLetGo() const noexcept;
    void beginExcitation() noexcept;
    void follow() noexcept;

    static constexpr double soundFall = 1.0e-2;  // of the sound's peak: 40 dB
    static constexpr double leftInTail = 0.1;    // of the tail's energy, for what the rest of the sound adds
    static constexpr double returnRise = 4.0;    // 12 dB
    static constexpr double silentFeed = 1.0e-7; // -140 dB of full scale: nothing feeds the tail

    double rate = 48000.0;
    double tailSmoothing = 0.0, feedRelease = 0.0;
    double tailMeanSquare = 0.0, feedEnvelope = 0.0, feedAtLetGo = 0.0;
    // The loudest the sound and the tail were since the sound began.
    double soundPeak = 0.0, tailPeak = 0.0;
    double fedSamples = 0.0;
    bool free = false;
    bool excited = false;
};
} // namespace nimb::ui
