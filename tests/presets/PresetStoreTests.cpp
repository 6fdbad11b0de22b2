#include "PresetTestSupport.h"

#include "presets/AsciiCase.h"
#include "presets/AtomicFileWriter.h"
#include "presets/Fnv1a.h"
#include "presets/HeaderCache.h"
#include "presets/PresetFormat.h"
#include "presets/PresetStore.h"
#include "presets/PresetWriter.h"
#include "presets/platform/NativePath.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#if ! defined(_WIN32)
 #include <csignal>
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace kalder::presets
{
namespace
{
using testing::kProduct;
using testing::filesIn;
using testing::readBytes;
using testing::writeBytes;

std::string presetText (const std::string& name, const std::string& product = kProduct, float value = 0.5f)
{
    Preset preset { product, name, { { "decay", value }, { "mix", 0.25f } }, {} };
    std::string text;
    if (! serialize (preset, text).ok())
        throw std::invalid_argument ("cannot write " + name);
    return text;
}

// 60 characters, 100 bytes: long enough that its file name is shortened.
std::string longName (char letter)
{
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "\xC3\xA9";
    return name + std::string (20, letter);
}

Preset namedPreset (const std::string& name, float value = 0.5f)
{
    return { kProduct, name, { { "decay", value }, { "mix", 0.25f } }, {} };
}

#if ! defined(_WIN32)
// Fails a test that would otherwise hang on a FIFO instead of blocking the run.
struct HangGuard
{
    HangGuard() { ::alarm (20); }
    ~HangGuard() { ::alarm (0); }
};

// Runs an operation while writing into the folder fails. A read-only folder
// does it for ordinary users; root ignores permissions, so there a file size
// limit makes the temporary file's write fail instead.
template <typename Operation>
auto withWritesFailing (const std::string& folder, Operation operation)
{
    if (::geteuid() != 0)
    {
        ::chmod (folder.c_str(), 0555);
        auto result = operation();
        ::chmod (folder.c_str(), 0755);
        return result;
    }

    rlimit previous {};
    ::getrlimit (RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit tiny = previous;
    tiny.rlim_cur = 1;
    ::setrlimit (RLIMIT_FSIZE, &tiny);
    auto result = operation();
    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);
    return result;
}
#else
// No FIFO can take a preset's place on Windows.
struct HangGuard
{
    HangGuard() {}
};
#endif

class PresetStoreTest : public ::testing::Test
{
protected:
    testing::TempFolder root;
    std::string first = root / "first";
    std::string second = root / "second";
    Store store { kProduct, { first, second } };

    // A file's path as the store spells it: joined with the system's separator.
    static std::string at (const std::string& folder, const std::string& fileName)
    {
        return folder + platform::preferredSeparator() + fileName;
    }

    std::string put (const std::string& folder, const std::string& fileName, const std::string& text)
    {
        const auto path = at (folder, fileName);
        writeBytes (path, text);
        return path;
    }

    Preset loaded (const std::string& path)
    {
        Preset preset;
        const auto result = store.load (path, preset);
        EXPECT_TRUE (result.ok()) << result.message;
        return preset;
    }

    std::vector<std::string> listedNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : store.list())
            names.push_back (entry.name);
        return names;
    }
};

TEST_F (PresetStoreTest, SaveListLoadAndDelete)
{
    ASSERT_TRUE (store.save (namedPreset ("  Warm Hall "), false).ok());
    EXPECT_EQ (filesIn (first), std::vector<std::string> { "Warm Hall.kdpreset" });

    const auto entries = store.list();
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].name, "Warm Hall");
    EXPECT_EQ (entries[0].path, at (first, "Warm Hall.kdpreset"));
    EXPECT_EQ (loaded (entries[0].path), namedPreset ("Warm Hall"));

    ASSERT_TRUE (store.remove (entries[0]).ok());
    EXPECT_TRUE (filesIn (first).empty());
    EXPECT_EQ (store.remove (entries[0]).code, kNotOwned);
}

TEST_F (PresetStoreTest, SaveRefusals)
{
    Preset foreign = namedPreset ("Hall");
    foreign.product = "Other";
    EXPECT_EQ (store.save (foreign, false).message, "This preset belongs to a different plugin.");
    EXPECT_EQ (store.save (namedPreset ("..."), false).message, "Please use letters or numbers in the name.");
    const Store noFolders { kProduct, {} };
    EXPECT_EQ (noFolders.save (namedPreset ("Hall"), false).message,
               "Could not find a place to keep presets.");
}

#if ! defined(_WIN32) // FIFOs and symbolic links
TEST_F (PresetStoreTest, ListingFiltersDeduplicatesAndSorts)
{
    const HangGuard guard;
    put (first, "beta.kdpreset", presetText ("beta"));
    const auto alpha = put (first, "Alpha.kdpreset", presetText ("Alpha"));
    put (first, "gamma.KDPRESET", presetText ("gamma"));
    put (first, "foreign.kdpreset", presetText ("foreign", "Other"));
    put (first, "damaged.kdpreset", "KALDER-PRESET 1\nproduct Tst1\nname \n");
    put (first, "notes.txt", presetText ("notes"));
    put (first, ".kdpreset", presetText ("bare extension"));
    std::filesystem::create_directories (first + "/dir.kdpreset");
    ASSERT_EQ (::mkfifo ((first + "/pipe.kdpreset").c_str(), 0644), 0);
    const auto outside = put (root.path(), "elsewhere.kdpreset", presetText ("linked"));
    std::filesystem::create_symlink (outside, first + "/link.kdpreset");
    put (second, "ALPHA.kdpreset", presetText ("ALPHA"));
    put (second, "delta.kdpreset", presetText ("delta"));
    put (second, "empty.kdpreset", "");
    put (second, "eclair.kdpreset", presetText ("\xC3\xA9" "clair")); // bytes past ASCII sort last

    const auto entries = store.list();
    const std::vector<std::string> expected { "Alpha", "beta", "delta", "gamma", "linked", "\xC3\xA9" "clair" };
    EXPECT_EQ (listedNames(), expected);
    ASSERT_FALSE (entries.empty());
    EXPECT_EQ (entries[0].path, alpha);
}
#endif

TEST_F (PresetStoreTest, ListingStopsAtAThousandPresets)
{
    for (int i = 0; i < 1005; ++i)
        put (first, "p" + std::to_string (i) + ".kdpreset", presetText ("p" + std::to_string (i)));
    EXPECT_EQ (store.list().size(), 1000u);
}

// A folder shared with thousands of another product's presets, listed on every popup of the menu: each
// listing reads at most its budget of headers, and a file is read again only once it changed.
TEST_F (PresetStoreTest, ACachedListingReadsEachHeaderOnceAndAtMostItsBudgetAtATime)
{
    constexpr int foreign = 450, ours = 3, budget = 200;
    for (int i = 0; i < foreign; ++i)
        put (first, "other " + std::to_string (i) + ".kdpreset", presetText ("other " + std::to_string (i), "Othr"));
    std::string changing;
    for (int i = 0; i < ours; ++i)
        changing = put (first, "mine" + std::to_string (i) + ".kdpreset", presetText ("mine" + std::to_string (i)));

    HeaderCache cache (budget);
    std::size_t listed = 0;
    int reads = 0, listings = 0;

    for (; listings < 10 && (listings == 0 || cache.ranOutInLastListing()); ++listings)
    {
        listed = store.list (cache).size();
        EXPECT_LE (cache.readsInLastListing(), budget);
        reads += cache.readsInLastListing();
    }

    EXPECT_EQ (listings, 3);
    EXPECT_EQ (reads, foreign + ours) << "every header read once";
    EXPECT_EQ (listed, (std::size_t) ours);

    EXPECT_EQ (store.list (cache).size(), (std::size_t) ours);
    EXPECT_EQ (cache.readsInLastListing(), 0) << "nothing changed, nothing read";

    std::filesystem::remove (changing);
    put (first, "mine renamed.kdpreset", presetText ("renamed"));
    const auto entries = store.list (cache);
    EXPECT_EQ (cache.readsInLastListing(), 1) << "only the new file";
    ASSERT_EQ (entries.size(), (std::size_t) ours);
    EXPECT_TRUE (std::any_of (entries.begin(), entries.end(), [] (const Entry& e) { return e.name == "renamed"; }));
}

// Where a folder's own order puts a file: its index among the entries a directory read returns.
std::size_t directoryPosition (const std::string& folder, const std::string& fileName)
{
    std::size_t position = 0;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
    {
        if (entry.path().filename().string() == fileName)
            return position;
        ++position;
    }
    return position;
}

// Non-preset files of the kinds a preset folder collects: notes, leftovers of
// interrupted writes, damaged or foreign presets, folders.
void addJunk (const std::string& folder, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const auto n = std::to_string (i);
        switch (i % 5)
        {
            case 0: writeBytes (folder + "/notes " + n + ".txt", "not a preset"); break;
            case 1: writeBytes (folder + "/Hall.kdpreset.tmp-4242-" + n, presetText ("Hall")); break;
            case 2: writeBytes (folder + "/damaged " + n + ".kdpreset", "KALDER-PRESET 1\nproduct Tst1\n"); break;
            case 3: writeBytes (folder + "/foreign " + n + ".kdpreset", presetText ("foreign " + n, "Other")); break;
            default: std::filesystem::create_directories (folder + "/folder " + n); break;
        }
    }
}

TEST_F (PresetStoreTest, JunkInTheFolderNeverHidesAPreset)
{
    const HangGuard guard;
    std::vector<std::string> expected;
    for (int i = 0; i < 30; ++i)
    {
        expected.push_back ("Preset " + std::to_string (100 + i));
        put (first, expected.back() + ".kdpreset", presetText (expected.back()));
    }
    put (first, "renamed by hand.kdpreset", presetText ("Tape Room"));
    expected.push_back ("Tape Room");
    addJunk (first, 2100);

    // The fault shows only where the folder's order puts a preset past its
    // first 2000 entries; other file names are tried until it does.
    std::string late = "renamed by hand.kdpreset";
    for (int attempt = 0; directoryPosition (first, late) < 2000 && attempt < 5000; ++attempt)
    {
        const auto next = "renamed by hand " + std::to_string (attempt) + ".kdpreset";
        std::filesystem::rename (first + "/" + late, first + "/" + next);
        late = next;
    }
    ASSERT_GE (directoryPosition (first, late), 2000u) << "no file name lands late in this folder's order";

    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (listedNames(), expected);

    // Saving under the name of a preset whose file was renamed by hand finds
    // that preset, and so never makes a second file of the same name.
    const auto refused = store.save (namedPreset ("tape room"), false);
    EXPECT_EQ (refused.code, kAlreadyExists);
    EXPECT_EQ (refused.message, "A preset called \"Tape Room\" already exists.");
    EXPECT_FALSE (std::filesystem::exists (first + "/tape room.kdpreset"));
}

// A preset file whose name line holds bytes that are not UTF-8 (written in
// another encoding) with the right checksum.
std::string presetNamedInBytes (const std::string& rawName)
{
    auto text = presetText ("placeholder");
    text.replace (text.find ("name placeholder\n"), 17, "name " + rawName + "\n");
    const auto end = text.rfind ("end ");
    text.resize (end);
    text += "end ";
    detail::appendHex (text, fnv1a64 (text.substr (0, end)), 16);
    return text + "\n";
}

// What a text viewer shows for a byte that begins no UTF-8 character.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST_F (PresetStoreTest, ANameThatIsNotUtf8ListsAsWrittenWithReplacementCharacters)
{
    // Each byte that begins no UTF-8 character shows as U+FFFD and counts as
    // one character for the name rules.
    const auto r = kReplacement;
    const struct
    {
        const char* label;
        std::string raw;
        std::string listed; // empty: not listed
    } cases[] = {
        { "Latin-1 letters", "Caf\xE9 cr\xE8me", "Caf" + r + " cr" + r + "me" },
        { "UTF-8 beside them", "\xC3\xA9t\xE9", "\xC3\xA9t" + r },
        { "a character cut short", "Hall \xE2\x82", "Hall " + r + r },
        { "an overlong slash", "A\xC0\xAF" "B", "A" + r + r + "B" },
        { "sixty-four bytes", std::string (64, '\xE9'), [&r] { std::string s; for (int i = 0; i < 64; ++i) s += r; return s; }() },
        { "sixty-five bytes", std::string (65, '\xE9'), "" },
        { "a leading space", " \xE9t\xE9", "" },
        { "a control character", "\xE9\tt\xE9", "" },
        // Shown alike, these are one name: the first file met keeps it.
        { "the first name in other bytes", "Caf\xE8 cr\xE9me", "" },
    };

    for (std::size_t i = 0; i < std::size (cases); ++i)
        put (first, "case " + std::to_string (i) + ".kdpreset", presetNamedInBytes (cases[i].raw));

    std::vector<std::string> expected;
    for (const auto& c : cases)
        if (! c.listed.empty())
            expected.push_back (c.listed);
    std::sort (expected.begin(), expected.end(), [] (const std::string& a, const std::string& b) {
        return lowerAscii (a) != lowerAscii (b) ? lowerAscii (a) < lowerAscii (b) : a < b;
    });
    EXPECT_EQ (listedNames(), expected);
}

#if ! defined(_WIN32) // file names that are not UTF-8
TEST_F (PresetStoreTest, APresetNamedInOtherBytesLoadsRenamesAndDeletesLikeAnyOther)
{
    // Their file names are not UTF-8 either, as an older system may have written them.
    const auto cafe = put (first, "Caf\xE9.kdpreset", presetNamedInBytes ("Caf\xE9"));
    const auto creme = put (first, "Cr\xE8me.kdpreset", presetNamedInBytes ("Cr\xE8me"));
    const auto entries = store.list();
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].name, "Caf" + kReplacement);
    EXPECT_EQ (entries[0].path, cafe);
    EXPECT_EQ (entries[1].name, "Cr" + kReplacement + "me");
    EXPECT_EQ (entries[1].path, creme);

    Preset preset;
    ASSERT_TRUE (store.load (cafe, preset).ok());
    EXPECT_EQ (preset.name, "Caf" + kReplacement);
    EXPECT_EQ (preset.params, namedPreset ("x").params);

    // The name it shows is the name the store knows it by.
    EXPECT_EQ (store.save (namedPreset ("CAF" + kReplacement), false).message,
               "A preset called \"Caf" + kReplacement + "\" already exists.");

    ASSERT_TRUE (store.rename (entries[0], "Caf\xC3\xA9").ok());
    EXPECT_FALSE (std::filesystem::exists (cafe));
    ASSERT_TRUE (store.remove (entries[1]).ok());
    EXPECT_EQ (filesIn (first), std::vector<std::string> { "Caf\xC3\xA9.kdpreset" });
    EXPECT_EQ (loaded (first + "/Caf\xC3\xA9.kdpreset"), namedPreset ("Caf\xC3\xA9"));
}
#endif

struct LoadCase
{
    const char* label;
    std::string path;
    std::int32_t code;
    bool owned;
};

#if ! defined(_WIN32) // FIFOs and sparse files
TEST_F (PresetStoreTest, LoadAndOwnershipByPath)
{
    const HangGuard guard;
    put (first, "good.kdpreset", presetText ("good"));
    put (first, "Upper.KDPRESET", presetText ("Upper"));
    put (first, "foreign.kdpreset", presetText ("foreign", "Other"));
    put (first, "damaged.kdpreset", presetText ("damaged") + "x");
    put (first, "good.txt", presetText ("good"));
    put (root.path(), "outside.kdpreset", presetText ("outside"));
    std::filesystem::create_directories (first + "/dir.kdpreset");
    std::filesystem::create_directories (first + "/sub");
    put (first + "/sub", "deeper.kdpreset", presetText ("deeper"));
    ASSERT_EQ (::mkfifo ((first + "/pipe.kdpreset").c_str(), 0644), 0);
    // A sparse file: huge on paper, costs nothing on disk.
    put (first, "huge.kdpreset", "");
    std::filesystem::resize_file (first + "/huge.kdpreset", 64u << 20);
    put (first, "just too large.kdpreset", std::string (1048577, 'x'));

    const LoadCase cases[] = {
        { "a preset", first + "/good.kdpreset", kOk, true },
        { "upper-case extension", first + "/Upper.KDPRESET", kOk, true },
        { "dot component", first + "/./good.kdpreset", kOk, true },
        { "doubled separator", first + "//good.kdpreset", kOk, true },
        { "another product", first + "/foreign.kdpreset", kOtherProduct, true },
        { "damaged", first + "/damaged.kdpreset", kMalformed, true },
        { "huge sparse file", first + "/huge.kdpreset", kTooLarge, true },
        { "one byte too large", first + "/just too large.kdpreset", kTooLarge, true },
        { "missing", first + "/gone.kdpreset", kFileMissing, false },
        { "FIFO", first + "/pipe.kdpreset", kFileMissing, false },
        { "folder", first + "/dir.kdpreset", kFileMissing, false },
        { "wrong extension", first + "/good.txt", kNotOwned, false },
        { "outside the folders", root / "outside.kdpreset", kNotOwned, false },
        { "in a subfolder", first + "/sub/deeper.kdpreset", kNotOwned, false },
        { "dot-dot component", first + "/sub/../good.kdpreset", kNotOwned, false },
        { "dot-dot with backslash", first + "/sub\\..\\good.kdpreset", kNotOwned, false },
        { "empty path", "", kNotOwned, false },
        { "zero byte", first + std::string ("/good\0.kdpreset", 15), kNotOwned, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Preset preset;
        preset.name = "stale";
        EXPECT_EQ (store.load (c.path, preset).code, c.code);
        EXPECT_EQ (preset.name.empty(), c.code != kOk);
        std::string owned;
        EXPECT_EQ (store.ownedFile (c.path, owned), c.owned);
    }
}
#endif

#if ! defined(_WIN32) // permission bits
TEST_F (PresetStoreTest, UnreadableFileReportsAReadFailure)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions";
    const auto path = put (first, "locked.kdpreset", presetText ("locked"));
    ::chmod (path.c_str(), 0);
    Preset preset;
    EXPECT_EQ (store.load (path, preset).code, kReadFailed);
    EXPECT_TRUE (store.list().empty());
}
#endif

TEST_F (PresetStoreTest, NamesDifferingOnlyInCaseAreOnePreset)
{
    ASSERT_TRUE (store.save (namedPreset ("foo", 0.1f), false).ok());

    const auto refused = store.save (namedPreset ("Foo"), false);
    EXPECT_EQ (refused.code, kAlreadyExists);
    EXPECT_EQ (refused.message, "A preset called \"foo\" already exists.");

    ASSERT_TRUE (store.save (namedPreset ("FOO", 0.9f), true).ok());
    EXPECT_EQ (filesIn (first), std::vector<std::string> { "foo.kdpreset" });
    EXPECT_EQ (loaded (first + "/foo.kdpreset"), namedPreset ("FOO", 0.9f));

    // Long names carry a hash of the exact name, so their file names differ in
    // more than case; the header still tells that they are the same preset.
    ASSERT_TRUE (store.save (namedPreset (longName ('a')), false).ok());
    EXPECT_EQ (store.save (namedPreset (longName ('A')), false).code, kAlreadyExists);

    // A damaged file still occupies its name on a case-insensitive volume.
    put (second, "Qux.kdpreset", "damaged");
    EXPECT_EQ (store.save (namedPreset ("qux"), false).message, "A preset called \"qux\" already exists.");

    // A file renamed by hand still holds its preset's name.
    put (second, "renamed by hand.kdpreset", presetText ("Bar"));
    Entry existing;
    ASSERT_TRUE (store.existingFor ("bar", existing));
    EXPECT_EQ (existing.name, "Bar");
    EXPECT_EQ (store.save (namedPreset ("BAR"), false).message, "A preset called \"Bar\" already exists.");
}

TEST_F (PresetStoreTest, OverwriteWritesTheFirstFolder)
{
    put (second, "Plate.kdpreset", presetText ("Plate", kProduct, 0.1f));
    EXPECT_EQ (store.save (namedPreset ("Plate"), false).code, kAlreadyExists);
    ASSERT_TRUE (store.save (namedPreset ("Plate", 0.7f), true).ok());
    EXPECT_EQ (loaded (first + "/Plate.kdpreset"), namedPreset ("Plate", 0.7f));
    ASSERT_EQ (store.list().size(), 1u);
    EXPECT_EQ (store.list()[0].path, at (first, "Plate.kdpreset"));
}

TEST_F (PresetStoreTest, RenameMovesThePresetAndKeepsItsSettings)
{
    ASSERT_TRUE (store.save (namedPreset ("foo", 0.3f), false).ok());
    ASSERT_TRUE (store.rename ({ "foo", first + "/foo.kdpreset" }, " bar ").ok());
    EXPECT_EQ (filesIn (first), std::vector<std::string> { "bar.kdpreset" });
    EXPECT_EQ (loaded (first + "/bar.kdpreset"), namedPreset ("bar", 0.3f));

    ASSERT_TRUE (store.rename ({ "bar", first + "/bar.kdpreset" }, longName ('a')).ok());
    const auto longEntry = store.list().at (0);
    ASSERT_TRUE (store.rename (longEntry, longName ('A')).ok());
    ASSERT_EQ (store.list().size(), 1u);
    EXPECT_EQ (store.list()[0].name, longName ('A'));
    EXPECT_EQ (filesIn (first).size(), 1u);
}

TEST_F (PresetStoreTest, CaseOnlyRenameRewritesTheSameFile)
{
    ASSERT_TRUE (store.save (namedPreset ("foo", 0.3f), false).ok());
    ASSERT_TRUE (store.rename ({ "foo", first + "/foo.kdpreset" }, "FOO").ok());
    EXPECT_EQ (filesIn (first), std::vector<std::string> { "foo.kdpreset" });
    EXPECT_EQ (loaded (first + "/foo.kdpreset"), namedPreset ("FOO", 0.3f));
}

#if ! defined(_WIN32) // symbolic links
TEST_F (PresetStoreTest, RenameOntoAnAliasOfItselfNeverDeletesIt)
{
    // On a case-insensitive volume two spellings reach one file; a symbolic
    // link gives the same situation here. "été" and "Été" differ in more than
    // ASCII case, so only the file identity shows they are the same file.
    const auto original = put (first, "\xC3\xA9t\xC3\xA9.kdpreset", presetText ("\xC3\xA9t\xC3\xA9"));
    std::filesystem::create_symlink (original, first + "/\xC3\x89t\xC3\xA9.kdpreset");

    ASSERT_TRUE (store.rename ({ "\xC3\xA9t\xC3\xA9", original }, "\xC3\x89t\xC3\xA9").ok());
    ASSERT_TRUE (std::filesystem::is_regular_file (original));
    EXPECT_EQ (loaded (original).name, "\xC3\x89t\xC3\xA9");
}
#endif

TEST_F (PresetStoreTest, RenameNeverReplacesAnotherPreset)
{
    ASSERT_TRUE (store.save (namedPreset ("foo", 0.1f), false).ok());
    ASSERT_TRUE (store.save (namedPreset ("bar", 0.2f), false).ok());
    const Entry foo { "foo", first + "/foo.kdpreset" };
    const auto before = readBytes (first + "/bar.kdpreset");

    for (const std::string target : { "bar", "BAR", " Bar " })
    {
        const auto result = store.rename (foo, target);
        EXPECT_EQ (result.code, kAlreadyExists) << target;
        EXPECT_EQ (result.message, "A preset called \"bar\" already exists.") << target;
    }
    EXPECT_EQ (readBytes (first + "/bar.kdpreset"), before);
    EXPECT_EQ (filesIn (first), (std::vector<std::string> { "bar.kdpreset", "foo.kdpreset" }));

    EXPECT_EQ (store.rename (foo, "a\tb").message, "Preset names cannot contain control characters.");
    EXPECT_EQ (store.rename ({ "x", root / "outside.kdpreset" }, "y").code, kNotOwned);
}

#if ! defined(_WIN32) // permission bits and file size limits
TEST_F (PresetStoreTest, FailedWritesLeaveTheOldFileAndNoTemporaryFile)
{
    ASSERT_TRUE (store.save (namedPreset ("keep", 0.1f), false).ok());
    const Store oneFolder { kProduct, { first } };
    const auto before = readBytes (first + "/keep.kdpreset");

    const auto overwrite = withWritesFailing (first, [&] { return oneFolder.save (namedPreset ("keep", 0.9f), true); });
    const auto fresh = withWritesFailing (first, [&] { return oneFolder.save (namedPreset ("new"), false); });
    const auto renamed =
        withWritesFailing (first, [&] { return oneFolder.rename ({ "keep", first + "/keep.kdpreset" }, "kept"); });
    const auto recased =
        withWritesFailing (first, [&] { return oneFolder.rename ({ "keep", first + "/keep.kdpreset" }, "KEEP"); });

    EXPECT_EQ (overwrite.message, "Could not write the preset. Check the presets folder and free space.");
    EXPECT_EQ (fresh.code, kWriteFailed);
    EXPECT_EQ (renamed.message, "Could not rename the preset.");
    EXPECT_EQ (recased.message, "Could not rename the preset.");
    EXPECT_EQ (readBytes (first + "/keep.kdpreset"), before);
    EXPECT_EQ (filesIn (first), std::vector<std::string> { "keep.kdpreset" });
}
#endif

TEST_F (PresetStoreTest, SavingOneNameInTwoCasesAtOnceKeepsOnePreset)
{
    // Two savers at once, as two renderers or two plug-in windows would be:
    // the check for the name in any case and the creation of the file must be
    // one step, or both find the name free and both create a file.
    constexpr int rounds = 40;
    int bothSaved = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const auto name = "Race " + std::to_string (round);
        const std::string spellings[] = { name, lowerAscii (name) };
        std::atomic<int> ready { 0 };
        PresetResult results[2];

        const auto saver = [&] (int which) {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            results[which] = store.save (namedPreset (spellings[which]), false);
        };
        std::thread a (saver, 0), b (saver, 1);
        a.join();
        b.join();

        bothSaved += results[0].ok() && results[1].ok();
        EXPECT_TRUE (results[0].ok() || results[1].ok()) << name;
        for (const auto& result : results)
            EXPECT_TRUE (result.ok() || result.code == kAlreadyExists) << result.message;
    }

    EXPECT_EQ (bothSaved, 0) << "rounds in which both spellings were saved";
    EXPECT_EQ (filesIn (first).size(), std::size_t (rounds));
    EXPECT_EQ (store.list().size(), std::size_t (rounds));
}

#if ! defined(_WIN32) // fork and the sticky bit
TEST_F (PresetStoreTest, ARenameThatCannotRemoveTheOldFileFailsAndKeepsOnePreset)
{
    // A shared folder with the sticky bit lets anyone add a file but only a
    // file's owner remove it: another user can write the renamed preset and
    // then cannot remove the old one.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save a preset as one user and rename it as another";

    ASSERT_TRUE (store.save (namedPreset ("theirs", 0.3f), false).ok());
    ASSERT_EQ (::chmod (root.path().c_str(), 0755), 0);
    ASSERT_EQ (::chmod (first.c_str(), 01777), 0);

    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            ::_exit (3);
        const auto result = store.rename ({ "theirs", first + "/theirs.kdpreset" }, "mine");
        ::_exit (result.ok() ? 0 : result.code == kWriteFailed ? 1 : 2);
    }

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 1) << "0: reported success, 2: another failure, 3: could not change user";
    EXPECT_EQ (filesIn (first), std::vector<std::string> { "theirs.kdpreset" });
    EXPECT_EQ (loaded (first + "/theirs.kdpreset"), namedPreset ("theirs", 0.3f));
}
#endif

TEST (AtomicFileWriter, KeepExistingNeverReplacesAndLeavesNothingBehind)
{
    testing::TempFolder root;
    const auto path = root / "a/b/c.kdpreset";
    EXPECT_EQ (writeTextFileAtomic (path, "one", WriteMode::keepExisting), WriteOutcome::written);
    EXPECT_EQ (writeTextFileAtomic (path, "two", WriteMode::keepExisting), WriteOutcome::targetExists);
    EXPECT_EQ (readBytes (path), "one");
    EXPECT_TRUE (writeTextFileAtomic (path, "three"));
    EXPECT_EQ (readBytes (path), "three");
    EXPECT_EQ (filesIn (root / "a/b"), std::vector<std::string> { "c.kdpreset" });
}

} // namespace
} // namespace kalder::presets
