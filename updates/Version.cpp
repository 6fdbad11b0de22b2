/*
 * Checks and orders dotted version strings. looksLikeVersion is a strict shape test, while
 * isNewerVersion takes any text. Both split at dots through componentsOf. Ordering compares
 * components pair by pair: by value through compareDigits when both are digit runs, as text
 * otherwise.
 */
#include "Version.h"

namespace kalder::updates
{
namespace
{
    bool isDigits (const juce::String& s)
    {
        return s.isNotEmpty() && s.containsOnly ("0123456789");
    }

    // Splits at every dot, keeping empty components, so "1..2" has three parts.
    juce::StringArray componentsOf (const juce::String& version)
    {
        juce::StringArray parts;
        parts.addTokens (version.trim(), ".", {});
        return parts;
    }

    // Digit strings of any length compare without conversion, so no run of digits can overflow.
    int compareDigits (const juce::String& a, const juce::String& b)
    {
        // Leading zeros go first, so "007" equals "7". After that the longer run is larger, so
        // "10" beats "9" by length. Runs of equal length compare character by character.
        const auto x = a.trimCharactersAtStart ("0");
        const auto y = b.trimCharactersAtStart ("0");

        if (x.length() != y.length())
            return x.length() < y.length() ? -1 : 1;

        return x.compare (y);
    }

    int compareComponents (const juce::String& a, const juce::String& b)
    {
        if (isDigits (a) && isDigits (b))
            return compareDigits (a, b);

        return a.compare (b);
    }
}

bool looksLikeVersion (const juce::String& text)
{
    const auto parts = componentsOf (text);

    // Leading or trailing whitespace is rejected even though componentsOf trims it, and more than
    // four groups fail.
    if (text != text.trim() || parts.size() < 1 || parts.size() > 4)
        return false;

    for (const auto& part : parts)
        if (! isDigits (part) || part.length() > 6)
            return false;

    return true;
}

bool isNewerVersion (const juce::String& a, const juce::String& b)
{
    const auto x = componentsOf (a);
    const auto y = componentsOf (b);

    // A missing component counts as "0", so "1.0" is not newer than "1". "1.2" against "1.1.13"
    // returns true at the second component.
    for (int i = 0; i < juce::jmax (x.size(), y.size()); ++i)
    {
        const auto order = compareComponents (i < x.size() ? x[i] : juce::String ("0"),
                                              i < y.size() ? y[i] : juce::String ("0"));
        if (order != 0)
            return order > 0;
    }

    // Equal versions are not newer.
    return false;
}
} // namespace kalder::updates
