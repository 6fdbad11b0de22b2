#include "Answer.h"
#include "UrlPolicy.h"
#include "Version.h"

namespace kalder::updates
{
namespace
{
    // JUCE's JSON parser recurses once per level with no limit; a body of brackets must not reach it.
    constexpr int kMaxNesting = 32;

    // Text and numbers only: JUCE would turn true into "1" and an object into a placeholder text.
    juce::String memberText (const juce::var& object, const juce::String& name)
    {
        const auto& value = object[juce::Identifier (name)];
        const bool isScalar = value.isString() || value.isInt() || value.isInt64() || value.isDouble();
        return isScalar ? value.toString().trim() : juce::String();
    }

    juce::String firstNonEmpty (std::initializer_list<juce::String> candidates)
    {
        for (const auto& c : candidates)
            if (c.isNotEmpty())
                return c;

        return {};
    }
}

bool nestsDeeperThan (const juce::String& json, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (auto p = json.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)            escaped = false;
            else if (c == '\\')     escaped = true;
            else if (c == '"')      inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return true;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return false;
}

std::optional<Answer> parseAnswer (const juce::String& body, const Platform& platform,
                                   const juce::StringArray& downloadHosts)
{
    if (body.trim().isEmpty() || nestsDeeperThan (body, kMaxNesting))
        return std::nullopt;

    const auto json = juce::JSON::parse (body);

    if (! json.isObject() || json.getDynamicObject() == nullptr)
        return std::nullopt;

    Answer answer;
    answer.latest = firstNonEmpty ({ memberText (json, "latest"),
                                     memberText (json, platform.versionMember),
                                     memberText (json, "version") });

    if (! looksLikeVersion (answer.latest))
        return std::nullopt;

    // The page is never opened today, but it lives in the same shared file as the download link, so it
    // passes the same check before anyone can come to rely on it.
    answer.page = downloadUrlOr (memberText (json, "page"), downloadHosts, {});

    const auto& download = json["download"];

    if (download.isObject() && download.getDynamicObject() != nullptr)
        answer.download = downloadUrlOr (memberText (download, platform.downloadMember), downloadHosts, {});

    return answer;
}
} // namespace kalder::updates
