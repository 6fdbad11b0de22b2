/*
 * Checks parseAnswer, which reads an update service's JSON body into a latest version and an
 * optional download link for one platform. The version comes from a non-blank "latest", then the
 * platform's own field, then "version", with surrounding spaces trimmed. A download is kept only
 * when it is a per-platform object entry on an allowed host. The text is refused before parsing
 * when it is not an object, is nested too deep, or holds numbers with too many digits. Each case
 * names a platform, a body and the expected fields.
 */
#include "updates/Answer.h"

#include <gtest/gtest.h>

using namespace kalder::updates;

namespace
{
    // This is the only host whose download links are kept. A link elsewhere is dropped while the
    // version is still reported.
    const juce::StringArray makerHosts { "kalder.audio" };

    juce::String nested (int depth, const juce::String& inner)
    {
        // The result is depth opening brackets, then inner, then the same number of closing
        // brackets.
        return juce::String::repeatedString ("[", depth) + inner + juce::String::repeatedString ("]", depth);
    }
}

TEST (ServiceAnswer, ChoosesThePlatformsFields)
{
    struct Case
    {
        const char* platform;
        juce::String body;
        // An empty download means none was kept, including when the answer itself is accepted.
        const char* latest;   // nullptr: no answer
        const char* download;
    };

    // For example, on mac a blank "latest" falls through to macVersion, giving 1.2.0. A numeric
    // latest of 2 becomes the text "2". A bare string download, or a link containing shell syntax,
    // leaves download empty. Inside the object, 31 brackets pass and 32 refuse the whole answer.
    const Case cases[] = {
        { "mac", R"({"latest":"1.3.0","macVersion":"1.2.0","version":"1.1.0"})", "1.3.0", "" },
        { "mac", R"({"latest":"  ","macVersion":"1.2.0","version":"1.1.0"})", "1.2.0", "" },
        { "mac", R"({"linuxVersion":"1.4.0","version":"1.1.0"})", "1.1.0", "" },
        { "linux", R"({"macVersion":"1.2.0","linuxVersion":" 1.4.0 "})", "1.4.0", "" },
        { "win", R"({"winVersion":"1.5.0"})", "1.5.0", "" },
        { "linux", R"({"latest":2})", "2", "" },
        { "linux", R"({"latest":"1.2.0","download":{"linux":" https://kalder.audio/d/nimb.tar.gz ","mac":"https://kalder.audio/d/nimb.pkg"}})",
          "1.2.0", "https://kalder.audio/d/nimb.tar.gz" },
        { "mac", R"({"latest":"1.2.0","download":{"linux":"https://kalder.audio/d/nimb.tar.gz","mac":"https://kalder.audio/d/nimb.pkg"}})",
          "1.2.0", "https://kalder.audio/d/nimb.pkg" },
        { "mac", R"({"latest":"1.2.0","download":"https://kalder.audio/d/nimb.pkg"})", "1.2.0", "" },
        { "linux", R"({"latest":"1.2.0","download":{"linux":"https://evil.example/x"}})", "1.2.0", "" },
        { "linux", R"j({"latest":"1.2.0","download":{"linux":"https://kalder.audio/$(reboot)"}})j", "1.2.0", "" },
        // No answer: missing or malformed version, or not an object.
        { "linux", R"({"page":"https://kalder.audio/nimb"})", nullptr, "" },
        { "linux", R"({"latest":"1.2.0; rm -rf ~"})", nullptr, "" },
        { "linux", R"({"latest":"1.2.0.0.0"})", nullptr, "" },
        { "linux", R"({"latest":true})", nullptr, "" },
        { "linux", R"({"latest":{"v":"1.2.0"}})", nullptr, "" },
        { "linux", R"(["1.2.0"])", nullptr, "" },
        { "linux", "1.2.0", nullptr, "" },
        { "linux", "<html>502 Bad Gateway</html>", nullptr, "" },
        { "linux", "", nullptr, "" },
        // Nesting is limited before the parser sees the text; brackets inside strings do not count.
        { "linux", "{\"latest\":\"1.2.0\",\"x\":" + nested (31, "") + "}", "1.2.0", "" },
        { "linux", "{\"latest\":\"1.2.0\",\"x\":" + nested (32, "") + "}", nullptr, "" },
        { "linux", "{\"latest\":\"1.2.0\",\"x\":\"" + juce::String::repeatedString ("[{", 40) + "\\\"\"}", "1.2.0", "" },
        { "linux", nested (16384, ""), nullptr, "" },
        // JUCE reads single-quoted strings too: a double quote inside one hides no nesting.
        { "linux", "{\"latest\":\"1.2.0\",\"a\":'\"',\"x\":" + nested (40, "") + ",\"b\":'\"'}", nullptr, "" },
        // Numbers whose digits JUCE's parser would add up past its integers' range are refused with the
        // whole answer, wherever they stand; inside strings they are only text.
        { "linux", R"({"latest":1e99999999999999999999999})", nullptr, "" },
        { "linux", R"({"latest":"1.2.0","size":12345678901234567890})", nullptr, "" },
        { "linux", R"({"latest":"1.2.0","ratio":-0.5E+12345678901})", nullptr, "" },
        { "linux", R"({"latest":"1.2.0","size":123456789012345678,"ratio":-0.125e-300,"big":1E+9999})", "1.2.0", "" },
        { "linux", R"({"latest":"1.2.0","note":"1e99999999999999999999999"})", "1.2.0", "" },
    };

    for (const auto& c : cases)
    {
        // platformOf turns the case's platform name into the value parseAnswer expects.
        const auto answer = parseAnswer (c.body, platformOf (c.platform), makerHosts);
        // Only the first 120 characters are printed, since one body is 16384 brackets long.
        const auto shown = c.body.substring (0, 120);

        if (c.latest == nullptr)
        {
            EXPECT_FALSE (answer.has_value()) << shown;
            continue;
        }

        // ASSERT stops this test here, before answer is dereferenced when no answer came back.
        ASSERT_TRUE (answer.has_value()) << shown;
        EXPECT_EQ (answer->latest, c.latest) << shown;
        EXPECT_EQ (answer->download, c.download) << shown;
    }
}
