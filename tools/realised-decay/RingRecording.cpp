/*
 * Writes a survey case's ring to three new files: the tail and the tank feed as raw floats, and a
 * text description holding the rate, the program's end and the true node decays. recordRing builds
 * the names from the case label through fileName and hands each file to write, which refuses to
 * replace an existing file.
 */
#include "realised-decay/RingRecording.h"

#include "realised-decay/ImpulseTruth.h"
#include "realised-decay/SurveyCases.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace nimb::realised
{
namespace
{
using File = std::unique_ptr<std::FILE, int (*) (std::FILE*)>;

std::string write (const std::string& path, const void* data, size_t bytes)
{
    // "x": made here or not at all.
    File file (std::fopen (path.c_str(), "wbx"), &std::fclose);
    // fopen fails with EEXIST when the "x" mode finds the file already there.
    if (file == nullptr)
        return errno == EEXIST ? path + " exists; it is never replaced" : "cannot write " + path + ": " + std::strerror (errno);
    // A short write or a failed flush counts as a failure.
    if (std::fwrite (data, 1, bytes, file.get()) != bytes || std::fflush (file.get()) != 0)
        return "cannot write " + path;
    return {};
}

std::string fileName (const std::string& label)
{
    // "drum loop, Hall 2 s" becomes "drum_loop__Hall_2_s". Two labels that map to one name make
    // the second recording fail with "exists".
    auto name = label;
    for (auto& ch : name)
        if (! std::isalnum ((unsigned char) ch))
            ch = '_';
    return name;
}
} // namespace

std::string recordRing (const std::string& folder, const SurveyCase& c, const Timeline& timeline,
                        const nimb::analysis::NodeDecays& truth)
{
    const auto stem = folder + "/" + fileName (c.label);

    std::ostringstream text;
    text.imbue (std::locale::classic());
    text << "label=" << c.label << "\nkind=" << c.kind << "\nrate=" << c.setting.rate << "\nprogram=" << timeline.programSeconds
         << '\n';
    for (int band = 0; band < numBands; ++band)
        text << "truth" << band << '=' << truthSeconds (truth, band) << '\n';
    const auto description = text.str();

    // All three writes run before the loop looks at any result, so every file is attempted; the
    // first error, in this order, is returned.
    for (const auto& error : { write (stem + ".tail.f32", timeline.tail.data(), timeline.tail.size() * sizeof (float)),
                               write (stem + ".feed.f32", timeline.tankFeed.data(), timeline.tankFeed.size() * sizeof (float)),
                               write (stem + ".txt", description.data(), description.size()) })
        if (! error.empty())
            return error;
    return {};
}
} // namespace nimb::realised
