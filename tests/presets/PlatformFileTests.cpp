/*
 * Exercises the preset platform layer directly: path parsing and joining, file identity, non-ASCII
 * names through a full store round trip, atomic writes and bounded reads, change detection by file
 * status, and locks across threads and processes. Each test works in its own TempFolder, so no two
 * tests share disk state. Expectations branch on _WIN32 where path rules differ. The lock tests
 * hold one lock and then time when a second taker gets it.
 */
#include "PresetTestSupport.h"

#include "presets/AtomicFileWriter.h"
#include "presets/FilePaths.h"
#include "presets/PresetStore.h"
#include "presets/RegularFileReader.h"
#include "presets/platform/FileStatus.h"
#include "presets/platform/FolderLock.h"
#include "presets/platform/LockFile.h"
#include "presets/platform/NativePath.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

// What the file handling must get right on every system it is built for; the
// same cases run natively and, cross-built, under Wine.
namespace kalder::presets
{
namespace
{
using testing::filesIn;
using testing::kProduct;
using testing::readBytes;
using testing::writeBytes;

TEST (NativePath, AbsolutePathsAndRoots)
{
    // One row per path: whether it is absolute, and how many leading characters form its root.
    struct Case
    {
        const char* path;
        bool absolute;
        std::size_t root;
    };
    // On Windows a drive letter is absolute only with a separator after it, so "C:relative" has a
    // two-character root but is relative. A lone leading separator gives a one-character root that
    // is still relative. A UNC path is absolute only with both server and share, and its root runs
    // through the separator after the share: 2 + 6 + 1 + 5 + 1 = 15 characters.
    const Case cases[] = {
#if defined(_WIN32)
        { "C:\\Users\\u", true, 3 },
        { "c:/Users/u", true, 3 },
        { "C:relative", false, 2 },
        { "\\rooted", false, 1 },
        { "/rooted", false, 1 },
        { "\\\\server\\share\\x", true, 15 },
        { "\\\\server", false, 8 },
        { "relative\\x", false, 0 },
#else
        { "/home/u", true, 1 },
        { "relative/x", false, 0 },
        { "C:\\Users\\u", false, 0 },
        { "\\\\server\\share\\x", false, 0 },
#endif
        { "", false, 0 },
    };
    for (const auto& c : cases)
    {
        // Labels any failure with the path under test, because one assertion pair serves every
        // row.
        SCOPED_TRACE (c.path);
        EXPECT_EQ (platform::isAbsolutePath (c.path), c.absolute);
        EXPECT_EQ (platform::rootLength (c.path), c.root);
    }
}

TEST (FilePaths, SplitAndJoinOnThisSystemsSeparators)
{
    std::string joined;
#if defined(_WIN32)
    EXPECT_EQ (parentFolderOf ("C:\\Presets\\a.kdpreset"), "C:\\Presets");
    EXPECT_EQ (parentFolderOf ("C:/Presets/a.kdpreset"), "C:/Presets");
    EXPECT_EQ (parentFolderOf ("C:\\a.kdpreset"), "C:\\");
    EXPECT_EQ (fileNameOf ("C:\\Presets/a.kdpreset"), "a.kdpreset");
    // Normalising changes every forward slash to a backslash, collapses the doubled separator,
    // resolves "x\.." and drops the trailing separator.
    EXPECT_EQ (lexicallyNormal ("C:/Presets//x\\..\\"), "C:\\Presets");
    ASSERT_TRUE (detail::childPath ("C:\\Presets", "a.kdpreset", joined));
    EXPECT_EQ (joined, "C:\\Presets\\a.kdpreset");
    // childPath refuses a child name containing a separator, so a name can never reach into a
    // subfolder.
    EXPECT_FALSE (detail::childPath ("C:\\Presets", "sub\\a.kdpreset", joined));
    // Text that is not UTF-8 has no UTF-16 form, so it names no file.
    EXPECT_FALSE (detail::toFsPath ("C:\\Caf\xE9", joined));
#else
    EXPECT_EQ (parentFolderOf ("/presets/a.kdpreset"), "/presets");
    EXPECT_EQ (parentFolderOf ("/a.kdpreset"), "/");
    // A backslash is an ordinary character in a POSIX name.
    EXPECT_EQ (fileNameOf ("/presets/a\\b.kdpreset"), "a\\b.kdpreset");
    ASSERT_TRUE (detail::childPath ("/presets", "a\\b.kdpreset", joined));
    EXPECT_EQ (joined, "/presets/a\\b.kdpreset");
    // On POSIX the same non-UTF-8 text is accepted as a path.
    EXPECT_TRUE (detail::toFsPath ("/Caf\xE9", joined));
#endif
    // A forward slash splits on every system, and the refusal holds even under a relative parent.
    EXPECT_FALSE (detail::childPath ("folder", "sub/a.kdpreset", joined));
}

TEST (PlatformFiles, SameFileMeansOneFileUnderTwoNamesNeverTwoFiles)
{
    testing::TempFolder root;
    const auto a = root / "a.kdpreset", b = root / "b.kdpreset", alias = root / "alias.kdpreset";
    writeBytes (a, "one");
    writeBytes (b, "two");
    // The hard link gives one file a second name. u8path reads the UTF-8 strings as paths.
    std::filesystem::create_hard_link (std::filesystem::u8path (a), std::filesystem::u8path (alias));

    EXPECT_TRUE (isSameFile (a, a));
    EXPECT_TRUE (isSameFile (a, alias));
    // Identity does not depend on spelling: a "." component still names the same file.
    EXPECT_TRUE (isSameFile (root / "./a.kdpreset", a));
    EXPECT_FALSE (isSameFile (a, b));
    EXPECT_FALSE (isSameFile (a, root / "missing.kdpreset"));
    // A missing file matches nothing, not even the same missing path, so a true result needs an
    // existing file.
    EXPECT_FALSE (isSameFile (root / "missing.kdpreset", root / "missing.kdpreset"));
}

TEST (PlatformFiles, NamesBeyondAsciiSaveListLoadRenameAndDelete)
{
    testing::TempFolder root;
    // The folder and preset names are non-ASCII UTF-8, so every store call below must carry them
    // through the native path encoding unchanged.
    const auto folder = root / "Pr\xC3\xA9sets \xE2\x9C\x93";
    const Store store { kProduct, { folder } };
    const std::string name = "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC", renamed = "\xC3\x91" "and\xC3\xBA";

    ASSERT_TRUE (store.save ({ kProduct, name, { { "decay", 0.25f } }, {} }, false).ok());
    // The file on disk is the preset name plus .kdpreset, with the non-ASCII text kept as it is.
    EXPECT_EQ (filesIn (folder), std::vector<std::string> { name + ".kdpreset" });
    const auto listed = store.list();
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].name, name);

    Preset preset;
    ASSERT_TRUE (store.load (listed[0].path, preset).ok());
    EXPECT_EQ (preset.params, (std::vector<std::pair<std::string, float>> { { "decay", 0.25f } }));

    // Rename takes the listed Entry rather than a path, and it leaves exactly one file under the
    // new name.
    ASSERT_TRUE (store.rename (listed[0], renamed).ok());
    EXPECT_EQ (filesIn (folder), std::vector<std::string> { renamed + ".kdpreset" });
    // The store is listed again, so the entry passed to remove names the renamed file.
    ASSERT_TRUE (store.remove (store.list().at (0)).ok());
    EXPECT_TRUE (filesIn (folder).empty());
}

TEST (PlatformFiles, AtomicWritesKeepBytesAsTheyAreAndLeaveNothingBehind)
{
    testing::TempFolder root;
    // The parent folder "sub" does not exist yet. The first write has to create it for the folder
    // listing below to succeed.
    const auto target = root / "sub/file.kdpreset";
    // Line feeds stay single and a Ctrl-Z ends nothing: files are binary.
    const std::string first = "one\nline\x1A two\n", second = "second\r\n";

    EXPECT_EQ (writeTextFileAtomic (target, first, WriteMode::keepExisting), WriteOutcome::written);
    EXPECT_EQ (readBytes (target), first);
    // With keepExisting, the writer reports targetExists instead of overwriting. With
    // replaceExisting, it then swaps in the new content.
    EXPECT_EQ (writeTextFileAtomic (target, second, WriteMode::keepExisting), WriteOutcome::targetExists);
    EXPECT_EQ (writeTextFileAtomic (target, second, WriteMode::replaceExisting), WriteOutcome::written);
    EXPECT_EQ (readBytes (target), second);
    std::string read;
    // The second argument caps the read, and the file fits well within it.
    EXPECT_EQ (readRegularFile (target, 64, read), FileReadStatus::ok);
    EXPECT_EQ (read, second);
    // Only the target is left in the folder, so neither atomic write left a temporary file behind.
    EXPECT_EQ (filesIn (root / "sub"), std::vector<std::string> { "file.kdpreset" });

    // A folder and a missing path both report notRegularFile. The reader does not tell the two
    // apart.
    EXPECT_EQ (readRegularFile (root / "sub", 64, read), FileReadStatus::notRegularFile);
    EXPECT_EQ (readRegularFile (root / "missing", 64, read), FileReadStatus::notRegularFile);
}

TEST (PlatformFiles, ASaveOverAFileShowsAsAChangeEvenWithTheSameBytes)
{
    // How the shared settings file notices another process's save.
    testing::TempFolder root;
    const auto path = root / "KalderUI.settings";
    const std::string text = "<PROPERTIES/>\n";
    ASSERT_TRUE (writeTextFileAtomic (path, text));
    const auto before = platform::statusOf (path, true);
    ASSERT_TRUE (writeTextFileAtomic (path, text));
    const auto after = platform::statusOf (path, true);
    ASSERT_EQ (after.kind, platform::FileKind::regular);
    EXPECT_EQ (after.size, (std::int64_t) text.size());
    // A difference in any one of file identity, modification time or change time is enough. A
    // replace with equal size and bytes must still change at least one of them.
    EXPECT_TRUE (before.fileId != after.fileId || before.modifiedNs != after.modifiedNs || before.changedNs != after.changedNs);

    // Set aside under a free name; a file already gone says so.
    EXPECT_EQ (platform::renamePath (path, path + ".bad-1"), platform::ChangeOutcome::done);
    // The file is now present only under its new name.
    EXPECT_EQ (filesIn (root.path()), std::vector<std::string> { "KalderUI.settings.bad-1" });
    EXPECT_EQ (platform::renamePath (path, path + ".bad-2"), platform::ChangeOutcome::missing);
    // After the rename, the old path reports FileKind::missing.
    EXPECT_EQ (platform::statusOf (path, false).kind, platform::FileKind::missing);
}

// Holds a lock of the given kind from another thread and tells when a second
// taker got it: never before the first let go.
template <typename TakeLock>
void expectSecondTakerWaits (TakeLock take)
{
    using Clock = std::chrono::steady_clock;
    // The first holder is taken on the test thread and kept until first.reset() below.
    auto first = take();
    // This is atomic because the test thread reads it while the second thread may write it.
    // takenAt is read only after join, so it needs no atomic.
    std::atomic<bool> taken { false };
    Clock::time_point takenAt, releasedAt;
    std::thread second ([&] {
        auto lock = take();
        takenAt = Clock::now();
        taken = true;
    });
    // The wait gives the second thread time to block on the lock. If it got the lock during that
    // time, the next check fails.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_FALSE (taken.load());
    // The release time is noted before reset, so a second taker that waited correctly can only
    // record a later time.
    releasedAt = Clock::now();
    first.reset();
    // join returns only after the second thread has taken and dropped the lock, so takenAt is set
    // by then.
    second.join();
    EXPECT_TRUE (taken.load());
    EXPECT_GE (takenAt, releasedAt);
}

TEST (PlatformFiles, AFolderLockExcludesASecondHolderButNotReadersOrWriters)
{
    testing::TempFolder root;
    const auto folder = root / "Presets";
    // The factory returns a unique_ptr, so the helper can let go of the first lock with reset().
    expectSecondTakerWaits ([&] { return std::make_unique<platform::FolderLock> (folder, true); });

    // While this lock is held, writing into the folder and listing the store still succeed.
    const platform::FolderLock held (folder, false);
    ASSERT_TRUE (held.isLocked());
    const Store store { kProduct, { folder } };
    const std::string text = "KALDER-PRESET 1\n";
    EXPECT_TRUE (writeTextFileAtomic (folder + "/inside.txt", text));
    // The list is empty because inside.txt lacks the preset extension. filesIn also shows that the
    // held lock adds no entry it would report.
    EXPECT_TRUE (store.list().empty());
    EXPECT_EQ (filesIn (folder), std::vector<std::string> { "inside.txt" });
}

TEST (PlatformFiles, ALockFileExcludesASecondHandleInTheSameProcess)
{
    testing::TempFolder root;
    const auto path = root / "settings.lock";
    std::string problem;
    platform::LockFile first, second;
    // Both handles open the same path successfully, so exclusion comes only from tryLock.
    ASSERT_TRUE (first.open (path, problem)) << problem;
    ASSERT_TRUE (second.open (path, problem)) << problem;
    EXPECT_EQ (first.tryLock(), platform::LockFile::Attempt::held);
    // The lock is busy even for another handle in the same process.
    EXPECT_EQ (second.tryLock(), platform::LockFile::Attempt::busy);
    // Closing the holder releases its lock, which lets the other handle take it.
    first.close();
    EXPECT_EQ (second.tryLock(), platform::LockFile::Attempt::held);

    std::filesystem::create_directory (std::filesystem::u8path (root / "folder.lock"));
    // Opening a folder as a lock file fails, and problem receives a readable reason.
    EXPECT_FALSE (first.open (root / "folder.lock", problem));
    EXPECT_EQ (problem, "it is a folder");
}

// The settings of two plug-in hosts meet here: a lock one process holds is
// busy for another. gtest runs the statement in a fresh run of this binary,
// which learns the held lock's path from the environment.
TEST (PlatformFiles, ALockFileHeldHereIsBusyForAnotherProcess)
{
    constexpr const char* heldLockVariable = "KALDER_TEST_HELD_LOCK";
    // This is set only in the child run that EXPECT_EXIT starts, and is null in the parent.
    const char* inherited = std::getenv (heldLockVariable);
    std::optional<testing::TempFolder> root;
    platform::LockFile held;
    std::string path, problem;
    if (inherited != nullptr)
        path = inherited;
    else
    {
        // The parent creates the folder, holds the lock and publishes its path for the child.
        root.emplace();
        path = *root / "settings.lock";
        ASSERT_TRUE (held.open (path, problem)) << problem;
        ASSERT_EQ (held.tryLock(), platform::LockFile::Attempt::held);
        testing::setEnvironmentVariable (heldLockVariable, path.c_str());
    }

    const auto tryInAnotherProcess = [&path] {
        std::string childProblem;
        platform::LockFile other;
        // The child exits 0 only if it could open the file and found it busy. An open failure also
        // exits 1.
        const bool busy = other.open (path, childProblem) && other.tryLock() == platform::LockFile::Attempt::busy;
        std::exit (busy ? 0 : 1);
    };
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT (tryInAnotherProcess(), ::testing::ExitedWithCode (0), "");
    // Clearing the variable keeps any later test in this process from taking the child's branch.
    testing::setEnvironmentVariable (heldLockVariable, nullptr);
}

} // namespace
} // namespace kalder::presets
