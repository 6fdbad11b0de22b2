/*
 * Turns a signal into a grid of short-time spectra in dB and paints that grid as a heat image on a
 * PlotFrame, with a colour scale beside it. computeSpectrogram must run first, since
 * drawSpectrogram reads its hop, bin width and sample rate to map each pixel back to a frame and a
 * bin. Levels are stored relative to the loudest bin of the whole signal, so the image tops out at
 * 0 dB and spans kRangeDb below that.
 */
#include "SonogramPlot.h"

#include "PlotFrame.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace nimb::report
{
namespace
{
// Span of the colour map: 0 dB gets the top colour, and -100 dB or anything quieter gets the
// bottom one.
constexpr float kRangeDb = 100.0f;

// Dark blue through violet and orange to pale yellow.
juce::Colour heat (float level)
{
    const float t = juce::jlimit (0.0f, 1.0f, level);
    static const juce::uint32 stops[] = { 0xff000000, 0xff14124a, 0xff5a1a8a, 0xffb8325e, 0xfff0762a, 0xfffde68a };
    // Five segments lie between six stops. For example, t = 0.5 gives position 2.5, halfway from
    // stop 2 to stop 3. The min keeps t = 1 on the last segment at fraction 1 instead of reading
    // past the table.
    const float position = t * 5.0f;
    const int i = std::min (4, static_cast<int> (position));
    return juce::Colour (stops[i]).interpolatedWith (juce::Colour (stops[i + 1]), position - static_cast<float> (i));
}
} // namespace

Spectrogram computeSpectrogram (const std::vector<float>& signal, double sampleRate)
{
    // The frame length is the power of two nearest 43 ms. At 48 kHz, 2064 samples round to order
    // 11, giving 2048 samples with a hop of 512; at 96 kHz the order is 12, giving 4096.
    const int order = juce::roundToInt (std::log2 (0.043 * sampleRate));
    const int size = 1 << order;
    const int hop = size / 4;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (static_cast<size_t> (size), juce::dsp::WindowingFunction<float>::hann, false);

    Spectrogram result;
    result.sampleRate = sampleRate;
    result.hopSeconds = hop / sampleRate;
    result.binHz = sampleRate / size;

    // The frequency-only transform works in place and needs twice the frame length, so the second
    // half is cleared again before each frame.
    std::vector<float> frame (2 * static_cast<std::size_t> (size));
    float loudest = -1000.0f;
    for (std::size_t start = 0; start + static_cast<std::size_t> (size) <= signal.size(); start += static_cast<std::size_t> (hop))
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (start), size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), static_cast<size_t> (size));
        fft.performFrequencyOnlyForwardTransform (frame.data(), true);

        std::vector<float> db ((std::size_t) size / 2 + 1);
        for (std::size_t bin = 0; bin < db.size(); ++bin)
        {
            db[bin] = juce::Decibels::gainToDecibels (frame[bin], -300.0f);
            loudest = std::max (loudest, db[bin]);
        }
        result.framesDb.push_back (std::move (db));
    }
    // This runs as a second pass because the loudest bin is known only after every frame has been
    // transformed.
    for (auto& db : result.framesDb)
        for (auto& value : db)
            value -= loudest;
    return result;
}

juce::Image drawSpectrogram (const Spectrogram& spectrogram, const juce::String& title)
{
    const int width = 1000, height = 520;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);

    const double seconds = static_cast<double> (spectrogram.framesDb.size()) * spectrogram.hopSeconds;
    const double nyquist = 0.5 * spectrogram.sampleRate;
    PlotFrame frame (g, { 0, 0, width - 70, height }, { 0.0, std::max (seconds, 0.1) }, { 20.0, nyquist, true });
    frame.drawFrame (title, "seconds", "frequency (Hz)");

    // One cell per pixel of the plot area: nearest frame, nearest bin.
    const auto area = frame.plotArea().toNearestInt().reduced (1);
    juce::Image cells (juce::Image::RGB, std::max (1, area.getWidth()), std::max (1, area.getHeight()), false);
    {
        juce::Image::BitmapData pixels (cells, juce::Image::BitmapData::writeOnly);
        for (int x = 0; x < cells.getWidth(); ++x)
        {
            // Each column samples time at its pixel centre and takes the frame that holds that
            // time.
            const double t = seconds * (x + 0.5) / cells.getWidth();
            const auto f = std::min (spectrogram.framesDb.size() - 1, static_cast<std::size_t> (t / spectrogram.hopSeconds));
            const auto& db = spectrogram.framesDb[f];
            for (int y = 0; y < cells.getHeight(); ++y)
            {
                // Row 0 sits near the Nyquist end and the bottom row near 20 Hz, spaced
                // logarithmically to match the frame's log frequency axis.
                const double hz = 20.0 * std::pow (nyquist / 20.0, 1.0 - (y + 0.5) / cells.getHeight());
                const auto bin = std::min (db.size() - 1, static_cast<std::size_t> (std::lround (hz / spectrogram.binHz)));
                pixels.setPixelColour (x, y, heat ((db[bin] + kRangeDb) / kRangeDb));
            }
        }
    }
    g.drawImageAt (cells, area.getX(), area.getY());

    // Colour scale.
    const juce::Rectangle<int> scale (width - 56, juce::roundToInt (frame.plotArea().getY()), 14,
                                      juce::roundToInt (frame.plotArea().getHeight()));
    for (int y = 0; y < scale.getHeight(); ++y)
    {
        g.setColour (heat (1.0f - static_cast<float> (y) / static_cast<float> (scale.getHeight())));
        g.fillRect (scale.getX(), scale.getY() + y, scale.getWidth(), 1);
    }
    g.setColour (PlotFrame::ink());
    g.setFont (juce::Font (11.0f));
    for (const int db : { 0, -20, -40, -60, -80, -100 })
    {
        // Labels sit where the bar's colour matches their level: 0 dB at the top, -100 dB at the
        // bottom edge.
        const int y = scale.getY() + juce::roundToInt (-db / kRangeDb * static_cast<float> (scale.getHeight()));
        g.drawText (juce::String (db), scale.getRight() + 2, y - 6, 30, 12, juce::Justification::centredLeft);
    }
    g.drawText ("dB", scale.getX() - 4, scale.getY() - 18, 30, 14, juce::Justification::centredLeft);
    return image;
}

} // namespace nimb::report
