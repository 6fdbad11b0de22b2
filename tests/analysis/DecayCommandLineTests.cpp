/*
 * Tests parseDecayCommandLine against whole argument lists. One test reads every option in a mixed
 * order, checks the defaults when only a path is given, and shows that paths may come on either
 * side of an option. The other expects std::invalid_argument for each malformed list.
 */
#include "analysis/DecayCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace nimb::analysis;
using Arguments = std::vector<std::string>;

TEST (DecayCommandLine, ReadsEveryOptionInAnyOrder)
{
    // Options come before, between and after the positional path. The value list mixes forms like
    // "4e0" and ".5", which must read as 4.0 and 0.5.
    const auto options = parseDecayCommandLine ({ "--svg", "out.svg", "hall.wav", "--channel", "1",
                                                  "--requested", "0.3,1,4,4e0,1.5,.5" });
    EXPECT_EQ (options.inputPaths, (std::vector<std::string> { "hall.wav" }));
    ASSERT_TRUE (options.svgPath.has_value());
    EXPECT_EQ (*options.svgPath, "out.svg");
    EXPECT_EQ (options.channel, 1);
    ASSERT_TRUE (options.requestedSeconds.has_value());
    EXPECT_EQ (*options.requestedSeconds, (BandTimes { 0.3, 1.0, 4.0, 4.0, 1.5, 0.5 }));
    EXPECT_FALSE (options.showHelp);

    // With only a path, channel defaults to 0 and both optional fields stay empty.
    const auto plain = parseDecayCommandLine ({ "hall.wav" });
    EXPECT_EQ (plain.channel, 0);
    EXPECT_FALSE (plain.requestedSeconds.has_value());
    EXPECT_FALSE (plain.svgPath.has_value());

    EXPECT_TRUE (parseDecayCommandLine ({ "--help" }).showHelp);

    // Several responses of one setting, for the node measurement.
    EXPECT_EQ (parseDecayCommandLine ({ "a.wav", "--channel", "1", "b.wav" }).inputPaths,
               (std::vector<std::string> { "a.wav", "b.wav" }));
}

TEST (DecayCommandLine, RejectsArgumentsThatMakeNoSense)
{
    // The rejected lists are: no input path; an option with no value; five or seven band values or
    // a trailing comma; a zero, negative, suffixed or nan time; a negative, non-numeric or
    // overflowing channel; an empty or repeated --svg; and an unknown option.
    const std::vector<Arguments> rejected {
        {},
        { "--channel", "1" },
        { "a.wav", "--requested" },
        { "a.wav", "--requested", "1,1,1,1,1" },
        { "a.wav", "--requested", "1,1,1,1,1,1,1" },
        { "a.wav", "--requested", "1,1,1,1,1," },
        { "a.wav", "--requested", "1,1,0,1,1,1" },
        { "a.wav", "--requested", "1,1,-2,1,1,1" },
        { "a.wav", "--requested", "1,1,2s,1,1,1" },
        { "a.wav", "--requested", "1,1,nan,1,1,1" },
        { "a.wav", "--channel", "-1" },
        { "a.wav", "--channel", "left" },
        { "a.wav", "--channel", "99999999999" },
        { "a.wav", "--svg", "" },
        { "a.wav", "--svg", "x.svg", "--svg", "y.svg" },
        { "a.wav", "--verbose" },
    };

    for (const auto& arguments : rejected)
    {
        // The quoted arguments go into the failure message, so a list that parses when it should
        // throw can be told apart from the others.
        std::string joined;
        for (const auto& a : arguments)
            joined += "'" + a + "' ";
        EXPECT_THROW (parseDecayCommandLine (arguments), std::invalid_argument) << joined;
    }
}

} // namespace
