/*
 * Pins the version rules the update checker relies on: isNewer compares dotted versions component
 * by component, and looksLikeVersion decides whether text has the shape of a version at all. Each
 * case table streams its inputs into the failure message.
 */
#include "updates/Checker.h"
#include "updates/Version.h"

#include <gtest/gtest.h>

using kalder::updates::Checker;

TEST (VersionComparison, OrdersVersionsComponentByComponent)
{
    struct Case { const char* a; const char* b; bool newer; };

    const Case cases[] = {
        { "1.10.0", "1.9.3", true },     // numbers, not text
        { "1.9.3", "1.10.0", false },
        { "1.1.13", "1.1.13", false },
        { "1.2", "1.1.13", true },
        { "1.1", "1.1.0", false },       // a missing component counts as 0
        { "1.1.0", "1.1", false },
        { "1.1.1", "1.1", true },
        { " 1.2.0 ", "1.1.13", true },   // surrounding blanks do not count
        { "01.2", "1.10", false },       // leading zeros do not count
        { "2", "1.99.99", true },
        { "1.0.0-beta", "1.0.0", true }, // non-digit components compare as text
        { "1.0.b", "1.0.a", true },
        { "", "0", false },
        // Digit runs far beyond 64 bits compare exactly, by length and then text.
        { "1.99999999999999999999999999", "1.99999999999999999999999998", true },
        { "1.100000000000000000000", "1.99999999999999999999", true },
        { "1.99999999999999999999", "1.100000000000000000000", false },
        { "1.0000000000000000000000000001", "1.1", false },
    };

    // isNewer (a, b) is true only when a is strictly newer than b, so equal versions, including
    // 1.1 against 1.1.0, give false.
    for (const auto& c : cases)
        EXPECT_EQ (Checker::isNewer (c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

// The accepted shape, by these cases: one to four dot-separated runs of digits, each at most six
// long (999999.0 passes, 1234567 fails), with no blanks, letters, signs or empty runs.
TEST (VersionComparison, RecognisesVersionShapedText)
{
    struct Case { const char* text; bool isVersion; };

    const Case cases[] = {
        { "1", true }, { "1.1.13", true }, { "1.2.3.4", true }, { "999999.0", true },
        { "", false }, { "1.2.3.4.5", false }, { "1234567", false }, { "1..2", false }, { "1.", false },
        { ".1", false }, { "1.2a", false }, { "v1.2", false }, { " 1.2", false }, { "1.2\n", false },
        { "-1", false }, { "1,2", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (kalder::updates::looksLikeVersion (c.text), c.isVersion) << '"' << c.text << '"';
}
