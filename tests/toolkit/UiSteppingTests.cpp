/*
 * Checks the UI's stepping and input helpers with table-driven cases. stepOnGrid moves a value
 * along a linear, ratio or proportional grid and clamps it to a range. WheelStepper turns wheel
 * deltas into whole steps and carries a remainder between events. hostModifiersFor and
 * isResetClick pick the fine and reset keys for a host. parseNumberWithSuffix reads a number from
 * the whole text. Each table row holds the inputs and the expected result, and the loops print
 * enough of a failing row to find it. The locale test changes the process-wide LC_NUMERIC setting
 * and sets it back before its expectations.
 */
#include "ui/FeelSpec.h"
#include "ui/HostModifiers.h"
#include "ui/ParseNumber.h"
#include "ui/WheelStepper.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <optional>

using plexa::ui::FeelSpec;

namespace
{
// fineStep defaults to 0.01 and origin to 0, so most rows give only a mode and a step. Rows
// override them for fine steps and shifted grids.
FeelSpec feelOf (FeelSpec::Mode mode, double step, double fineStep = 0.01, double origin = 0.0)
{
    FeelSpec feel;
    feel.mode = mode;
    feel.step = step;
    feel.fineStep = fineStep;
    feel.origin = origin;
    return feel;
}

// These short aliases keep each table row on one line.
constexpr auto proportional = FeelSpec::Mode::proportional;
constexpr auto linear = FeelSpec::Mode::linear;
constexpr auto ratio = FeelSpec::Mode::ratio;
} // namespace

TEST (UiGridStepping, MovesOnGridValuesByWholeLinesAndOffGridValuesToTheNeighbouringLine)
{
    // a and b are the two ends of the range and may come in either order. The 98 row passes 100
    // then 0 and is still held at 100.
    struct Case { FeelSpec feel; double value; int steps; bool fine; double a, b, expected; };

    // In linear step 5, 42 is off the grid, so one step or three steps up both reach 45, and zero
    // steps or one step down reach 40. With origin 0.5 the lines are 40.5 and 45.5, so 42.5 goes
    // up to 45.5. With ratio 1.1 about origin 1, 1.05 goes up to 1.1 and down to 1.0. In
    // proportional 0.05 over a 500 span, two steps from 100 give 150.
    const Case cases[] = {
        { feelOf (linear, 5.0), 42.0, 1, false, 0.0, 100.0, 45.0 },
        { feelOf (linear, 5.0), 45.0, 1, false, 0.0, 100.0, 50.0 },
        { feelOf (linear, 5.0), 45.0, 3, false, 0.0, 100.0, 60.0 },
        { feelOf (linear, 5.0), 42.0, 3, false, 0.0, 100.0, 45.0 },
        { feelOf (linear, 5.0), 42.0, 0, false, 0.0, 100.0, 40.0 },
        { feelOf (linear, 5.0), 42.0, -1, false, 0.0, 100.0, 40.0 },
        { feelOf (linear, 5.0), 45.0025, 1, false, 0.0, 100.0, 50.0 },   // 0.0005 steps off: on the grid
        { feelOf (linear, 5.0), 44.9975, -1, false, 0.0, 100.0, 40.0 },
        { feelOf (linear, 5.0), 98.0, 1, false, 100.0, 0.0, 100.0 },     // reversed ends, held at the end
        { feelOf (linear, 5.0, 1.0), 42.5, 1, true, 0.0, 100.0, 43.0 },
        { feelOf (linear, 5.0, 1.0, 0.5), 42.5, 1, false, 0.0, 100.0, 45.5 },
        { feelOf (ratio, 1.1, 1.02, 1.0), 1.0, 1, false, 0.25, 4.0, 1.1 },
        { feelOf (ratio, 1.1, 1.02, 1.0), 1.0, -1, false, 0.25, 4.0, 1.0 / 1.1 },
        { feelOf (ratio, 1.1, 1.02, 1.0), 1.05, 1, false, 0.25, 4.0, 1.1 },
        { feelOf (ratio, 1.1, 1.02, 1.0), 1.05, -1, false, 0.25, 4.0, 1.0 },
        { feelOf (ratio, 1.1, 1.02, 0.0), 1.0, 1, false, 0.25, 4.0, 1.1 },  // origin 0 stands for 1
        { feelOf (ratio, 1.1, 1.02, 1.0), 1.0, 1, true, 0.25, 4.0, 1.02 },
        { feelOf (ratio, 1.1, 1.02, 1.0), 0.0, 1, false, 0.25, 4.0, 0.25 },
        { feelOf (proportional, 0.05), 100.0, 2, false, 0.0, 500.0, 150.0 },
        { feelOf (proportional, 0.05), 490.0, 3, false, 0.0, 500.0, 500.0 },
        { feelOf (proportional, 0.05), 110.0, -1, false, 500.0, 0.0, 100.0 },
        // degenerate grids only clamp
        { feelOf (linear, 0.0), 42.0, 1, false, 0.0, 100.0, 42.0 },
        { feelOf (ratio, 1.0), 2.0, 1, false, 0.25, 4.0, 2.0 },
        { feelOf (proportional, 0.05), 7.0, 1, false, 3.0, 3.0, 3.0 },
        { feelOf (proportional, 0.0), 120.0, 1, false, 0.0, 100.0, 100.0 },
    };

    // The 1e-9 tolerance absorbs rounding in results such as 1 / 1.1. The mode is printed as an
    // int because the enum has no stream operator here.
    for (const auto& c : cases)
        EXPECT_NEAR (plexa::ui::stepOnGrid (c.value, c.steps, c.feel, c.fine, c.a, c.b), c.expected, 1e-9)
            << "mode " << (int) c.feel.mode << ", " << c.value << " by " << c.steps;
}

TEST (UiWheelStepper, TurnsDeltasIntoWholeStepsAndDropsStaleRemainders)
{
    // atMs is the event time in milliseconds. steps and remainder are what step() and remainder()
    // should report after that event. smooth marks trackpad input and unsmooth marks a wheel
    // notch.
    struct Event { float dx, dy; bool reversed, smooth; juce::int64 atMs; int steps; float remainder; };

    // Each sequence runs on a fresh stepper.
    const std::vector<std::vector<Event>> sequences = {
        { { 0, 0.13f, false, true, 1000, 2, 0.01f },
          { 0, -0.05f, false, true, 1010, 0, -0.05f } },   // direction change discards the 0.01 first
        { { 0, 0.05f, false, true, 1000, 0, 0.05f },
          { 0, 0.05f, false, true, 1500, 1, 0.04f } },     // 500 ms pause keeps the remainder
        { { 0, 0.05f, false, true, 1000, 0, 0.05f },
          { 0, 0.05f, false, true, 1501, 0, 0.05f } },     // 501 ms pause drops it
        { { 0, 0.05f, false, true, 1000, 0, 0.05f },
          { 0, 0.0f, false, true, 1600, 0, 0.05f },        // a zero delta changes nothing, not even the time
          { 0, 0.02f, false, true, 1550, 0, 0.02f } },
        { { 0, 0.1f, false, false, 1000, 1, 0.0f } },      // a small notch is still one step
        { { 0, 0.9f, false, false, 1000, 2, 0.0f } },
        { { 0, -0.1f, false, false, 1000, -1, 0.0f } },
        { { 0, 0.1f, true, false, 1000, -1, 0.0f } },      // reversed scrolling
        { { 0.5f, 0.1f, false, false, 1000, -1, 0.0f } },  // sideways: right counts as down
        { { 0, 0.04f, false, true, 1000, 0, 0.04f },
          { 0, 0.42f, false, false, 1010, 1, 0.0f } },     // a notch clears the trackpad remainder
    };

    // Each sequence gets a fresh stepper so no remainder or timestamp carries over. By the rows,
    // 0.13 gives two steps and leaves 0.01, and 0.05 + 0.05 gives one step and leaves 0.04.
    for (size_t s = 0; s < sequences.size(); ++s)
    {
        plexa::ui::WheelStepper stepper;

        for (const auto& e : sequences[s])
        {
            // The braces fill deltaX, deltaY, isReversed, isSmooth and isInertial, and inertia is
            // always off here.
            juce::MouseWheelDetails details { e.dx, e.dy, e.reversed, e.smooth, false };
            // juce::Time takes milliseconds, so 1000 against 1500 is a 500 ms pause.
            EXPECT_EQ (stepper.step (details, juce::Time (e.atMs)), e.steps) << "sequence " << s << " at " << e.atMs;
            EXPECT_NEAR (stepper.remainder(), e.remainder, 1e-6f) << "sequence " << s << " at " << e.atMs;
        }
    }
}

TEST (UiHostModifiers, ProToolsUsesCommandForFineAndAltForReset)
{
    using juce::ModifierKeys;
    // With true, fine uses command and reset uses alt. With false, fine uses shift and reset uses
    // command.
    const auto proTools = plexa::ui::hostModifiersFor (true);
    const auto other = plexa::ui::hostModifiersFor (false);

    EXPECT_EQ (proTools.fine, ModifierKeys::commandModifier);
    EXPECT_EQ (proTools.reset, ModifierKeys::altModifier);
    EXPECT_EQ (other.fine, ModifierKeys::shiftModifier);
    EXPECT_EQ (other.reset, ModifierKeys::commandModifier);

    // A command click is a reset for the false set. Adding shift, the fine key of that set, makes
    // it not a reset. For the true set, command is the fine key, so the same click is not a reset.
    const ModifierKeys commandClick (ModifierKeys::commandModifier | ModifierKeys::leftButtonModifier);
    const ModifierKeys commandShiftClick (commandClick.getRawFlags() | ModifierKeys::shiftModifier);
    EXPECT_TRUE (plexa::ui::isResetClick (commandClick, other));
    EXPECT_FALSE (plexa::ui::isResetClick (commandShiftClick, other));
    EXPECT_FALSE (plexa::ui::isResetClick (commandClick, proTools));
}

TEST (UiParseNumber, ReadsWholeTextsWithOptionalSuffixWithinFloatRange)
{
    // A nullopt expectation means the text is refused.
    struct Case { const char* text; const char* suffix; std::optional<float> expected; };

    // The rows show the rules. Spaces around the number are allowed, and the suffix may follow a
    // space and matches in any case. The whole text must be used. nan and inf are refused, as are
    // values beyond float range, including underflow. An exact zero with a huge exponent and the
    // float maximum are accepted.
    const Case cases[] = {
        { " 250 ", "", 250.0f },
        { "250ms", "", std::nullopt },       // no suffix is stripped unless asked for
        { "250 ms", "ms", 250.0f },
        { "250MS", "ms", 250.0f },
        { "  -12.5 dB ", "dB", -12.5f },
        { "ms", "ms", std::nullopt },
        { "", "", std::nullopt },
        { "2.5", "", 2.5f },
        { "2,5", "", std::nullopt },         // the decimal point is '.', whatever the locale
        { "+4", "", 4.0f },
        { ".5", "", 0.5f },
        { "-3e2", "", -300.0f },
        { "1e", "", std::nullopt },
        { "12 34", "", std::nullopt },
        { "abc", "", std::nullopt },
        { "nan", "", std::nullopt },
        { "inf", "", std::nullopt },
        { "1e40", "", std::nullopt },
        { "-3.5e38", "", std::nullopt },
        { "3.4028234663852886e38", "", 3.4028234663852886e38f },
        { "1e-400", "", std::nullopt },      // underflow is a range error too
        { "0e-400", "", 0.0f },
    };

    // Comparing optionals checks both that a value is present and that it is exactly equal.
    for (const auto& c : cases)
        EXPECT_EQ (plexa::ui::parseNumberWithSuffix (c.text, c.suffix), c.expected)
            << '"' << c.text << "\" with suffix \"" << c.suffix << '"';
}

TEST (UiParseNumber, ReadsThePointAsDecimalUnderACommaDecimalLocale)
{
    // The name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    const char* commaLocale = nullptr;

    // Locale names are spelled differently across systems, so the first spelling setlocale accepts
    // is used.
    for (const auto* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" })
        if (std::setlocale (LC_NUMERIC, name) != nullptr)
        {
            commaLocale = name;
            break;
        }

    // A machine without such a locale skips the test instead of failing it.
    if (commaLocale == nullptr)
        GTEST_SKIP() << "no comma-decimal locale installed (generate de_DE.UTF-8 to run this case)";

    // This first proves the chosen locale really reads a comma as the decimal point. Without that,
    // the checks below would show nothing.
    ASSERT_EQ (std::strtod ("2,5", nullptr), 2.5) << commaLocale << " should read a comma as the decimal point";
    const auto pointValue = plexa::ui::parseNumberWithSuffix ("2.5", "");
    const auto commaValue = plexa::ui::parseNumberWithSuffix ("2,5", "");
    // The locale is restored before the expectations so later tests run under the previous
    // setting.
    std::setlocale (LC_NUMERIC, previous.c_str());

    EXPECT_EQ (pointValue, std::optional<float> (2.5f));
    EXPECT_EQ (commaValue, std::nullopt);
}
