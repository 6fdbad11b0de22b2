#include "Answer.h"
#include "UrlPolicy.h"
#include "Version.h"

#include <string>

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

    // JUCE's number parser adds up the whole digits in a 64-bit signed integer and the exponent's in a 32-bit
    // one, both without a check: 19 whole digits or 10 exponent digits overflow. Anything a service sends
    // has far fewer; a larger exponent than these allow only ever meant infinity or zero.
    constexpr int kMostWholeDigits = 18;
    constexpr int kMostExponentDigits = 4;

    // The text with the contents of its strings left out, the quotes kept: the structure and the numbers
    // that JUCE's parser reads. JUCE takes single-quoted strings as well, so a '"' inside one hides nothing.
    std::u32string outsideStrings (const juce::String& json)
    {
        std::u32string outline;
        juce::juce_wchar quote = 0;
        bool escaped = false;

        for (auto p = json.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (quote != 0)
            {
                if (escaped)          escaped = false;
                else if (c == '\\')   escaped = true;
                else if (c == quote)  { quote = 0; outline += (char32_t) c; }
                continue;
            }

            if (c == '"' || c == '\'')
                quote = c;

            outline += (char32_t) c;
        }

        return outline;
    }

    bool isDigit (char32_t c) { return c >= '0' && c <= '9'; }

    // Counts the digits from `at` on and moves it past them.
    int digitsFrom (const std::u32string& text, std::size_t& at)
    {
        const auto start = at;
        while (at < text.size() && isDigit (text[at]))
            ++at;
        return (int) (at - start);
    }
}

bool nestsDeeperThan (const juce::String& json, int maxDepth)
{
    int depth = 0;

    for (const auto c : outsideStrings (json))
    {
        if (c == '[' || c == '{')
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

bool hasUnreadableNumber (const juce::String& json)
{
    const auto text = outsideStrings (json);
    const auto end = text.size();

    for (std::size_t i = 0; i < end;)
    {
        if (text[i] != '-' && ! isDigit (text[i]))
        {
            ++i;
            continue;
        }

        auto at = i;

        if (text[at] == '-')
        {
            // JUCE allows space after the sign, then takes whatever comes as the first digit.
            for (++at; at < end && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) text[at]);)
                ++at;

            if (at == end || ! isDigit (text[at]))
                return true;
        }

        if (digitsFrom (text, at) > kMostWholeDigits)
            return true;

        if (at < end && text[at] == '.')
            digitsFrom (text, ++at);

        if (at < end && (text[at] == 'e' || text[at] == 'E'))
        {
            if (++at < end && (text[at] == '+' || text[at] == '-'))
                ++at;

            if (digitsFrom (text, at) > kMostExponentDigits)
                return true;
        }

        i = at;
    }

    return false;
}

std::optional<Answer> parseAnswer (const juce::String& body, const Platform& platform,
                                   const juce::StringArray& downloadHosts)
{
    if (body.trim().isEmpty() || nestsDeeperThan (body, kMaxNesting) || hasUnreadableNumber (body))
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
