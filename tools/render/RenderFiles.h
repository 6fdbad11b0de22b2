#pragma once

// The renderer's side of the file system: what IN and OUT really are, reading
// without blocking, writing through a temporary file that no death of the
// process leaves behind, and text that is safe to echo to a terminal.

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

namespace nimb::render
{

// The text's bytes with every control character (C0, DEL and C1) written as
// an escape ("\n", "\t", "\x1b", "\u009b"), so a message naming it stays one
// line and cannot drive a terminal. Bytes that are not UTF-8 (a file name
// typed in another encoding) pass as they are, so the name reads as the user
// typed it, except 0x80 to 0x9f, which an 8-bit terminal takes for controls
// and which are escaped ("\x9b").
std::string escapeControlCharacters (const juce::String& text);

// Device and inode of what the path names once every link is followed.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;

    bool operator== (const FileIdentity& other) const noexcept { return device == other.device && inode == other.inode; }
};

std::optional<FileIdentity> identityOf (const juce::File& file);

// What stands at the path once links are followed, for a message that refuses
// it: "a folder", "a FIFO", "a device", "a socket", "a file"; empty when
// nothing is there.
juce::String kindOfFileAt (const juce::File& file);

// Whether two regular files may be one file seen through two paths that
// device and inode cannot tell apart (a FUSE mirror of a folder): the same
// size and first 64 KiB, and a mark set on a's modification time shows on b
// (a's times are put back). Call it with a the path that will be replaced:
// a mirror caches the times it shows for a second or so, so a mark set on the
// file beneath it may not show through it yet. True when the mark cannot be
// set; false when either cannot be read.
bool mayBeOneFileSeenTwice (const juce::File& a, const juce::File& b);

// What OUT names, following links.
struct OutputTarget
{
    enum class Kind
    {
        newFile,     // nothing there yet: created through a temporary file
        regularFile, // replaced through a temporary file beside `path`
        stream,      // a FIFO or a device: written straight into, never replaced
        descriptor,  // one of this process's own descriptors (/dev/stdout):
                     // written through it, at its offset and in its mode (>>)
        folder,      // refused
        other,       // a socket, a link to nothing, anything else: refused
    };

    Kind kind = Kind::newFile;
    juce::File path; // with links resolved, so a link to a file stays a link
    int descriptor = -1; // for Kind::descriptor
    juce::String refusal; // for Kind::other: why, in a few words
};

OutputTarget classifyOutput (const juce::File& output);

// Reads a file through a descriptor that was opened without blocking and
// checked to be a regular file. Remembers where the last read started and how
// many requested bytes the file did not have, so a caller can tell real audio
// from the silence a reader makes up past the end of a short file.
class RegularFileInputStream : public juce::InputStream
{
public:
    // Null, with a reason, unless the path names a regular file that can be read.
    static std::unique_ptr<RegularFileInputStream> open (const juce::File& file, juce::String& error);
    ~RegularFileInputStream() override;

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    int read (void* destination, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    // Every read shows these bytes in place of the file's own from `offset`
    // on, so a reader can be shown a header field as it should be.
    void overlay (juce::int64 offset, std::vector<char> bytes);

    juce::int64 lastReadStart() const noexcept { return lastStart; }
    juce::int64 missingBytes() const noexcept { return missing; }
    void resetMissingBytes() noexcept { missing = 0; }
    bool hadReadError() const noexcept { return readError; }

private:
    RegularFileInputStream (int descriptor, juce::int64 length) : fd (descriptor), size (length) {}

    int fd;
    juce::int64 size, position = 0, lastStart = 0, missing = 0;
    bool readError = false;
    juce::int64 overlayOffset = 0;
    std::vector<char> overlayBytes;
};

// Where the rendered WAV goes. For a new or regular file that is an unnamed
// temporary file (O_TMPFILE) in the target's folder, which no death of the
// process can leave behind, linked into place only by commit(); where the
// file system has no unnamed files, a named temporary file beside the target,
// which a terminating signal removes (installSignalCleanup) but SIGKILL
// cannot. For a FIFO or a device it is the target itself, opened for writing.
class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();

    OutputFile (const OutputFile&) = delete;
    OutputFile& operator= (const OutputFile&) = delete;

    // Empty on success, else a one-line reason.
    juce::String open (const OutputTarget& target);

    // Classifies the path and opens it: the one way every tool writes a file.
    juce::String open (const juce::File& output) { return open (classifyOutput (output)); }

    bool isStream() const noexcept { return streaming; }
    bool isSeekable() const noexcept { return seekable; }

    // A stream over the descriptor for a writer to own; the descriptor itself
    // stays here. Writes past a failure keep failing.
    std::unique_ptr<juce::OutputStream> createStream();
    bool hasFailed() const noexcept { return failed; }

    // Flushes to disk and, for a temporary file, moves it over the target.
    juce::String commit();

private:
    friend class DescriptorOutputStream;
    void discardTemporary();
    juce::String openStream (const OutputTarget& target);
    juce::String openDescriptor (const OutputTarget& target);
    juce::String openNamedTemporary (const OutputTarget& target);
    void takeOverTheReplacedFilesMode();
    juce::String refusalUnlessReplaceable() const;
    juce::String renameIntoPlace();
    juce::String linkIntoPlace();
    bool linkUnnamedAs (const std::string& path, int& error);

    int fd = -1;
    bool streaming = false, seekable = false, failed = false, unnamed = false, targetExisted = false;
    std::string temporaryPath, targetPath;
    int cleanupSlot = -1;
};

// Writes a whole file through OutputFile: `write` fills the stream (a FIFO,
// a device or a descriptor gets it as it comes and cannot seek). Empty on
// success, else a one-line reason.
juce::String writeOutputFile (const juce::File& output, const std::function<bool (juce::OutputStream&)>& write);

// Installs the handlers that remove registered temporary files on every
// signal whose default action ends the process and that can be caught (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGSEGV, the real-time
// signals...) before the signal takes its usual course; a signal the caller
// ignores stays ignored. Ignores SIGXFSZ (an oversized write then fails like
// a full disk and the normal clean-up runs) and SIGPIPE (a FIFO whose reader
// went away is a write error).
void installSignalCleanup();

} // namespace nimb::render
