#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <stdlib.h>

namespace nimb::testing
{

// Runs one disabled test of this very binary as a second process, with the
// given environment variables set for it, and fails when it does. A second
// process holds its own copy of anything process-wide (the shared settings
// file), as a plug-in scanner beside its DAW or a second DAW would.
inline void runChildTest (const juce::String& testName, const juce::StringPairArray& environment)
{
    // A child inherits the environment as it is when it starts.
    for (const auto& name : environment.getAllKeys())
        ::setenv (name.toRawUTF8(), environment[name].toRawUTF8(), 1);

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + testName });

    for (const auto& name : environment.getAllKeys())
        ::unsetenv (name.toRawUTF8());

    ASSERT_TRUE (started) << testName;
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000)) << testName;
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

} // namespace nimb::testing
