#pragma once

// Reading and writing the game's text files safely.
//
// Readers take words into std::string and stop as soon as the stream fails:
// damaged input never crashes, hangs or reads out of bounds. A CR before a line
// end counts as white space, so CR LF files read like LF files.
//
// Writers never write a word that cannot be read back (empty, or holding white
// space), and saves replace the old file only after a complete, checked write.

#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <string>

namespace textio {

// The next whitespace-separated word. False (and `word` empty) when the stream
// has none left or has failed.
bool readWord(std::istream& in, std::string& word);

// As readWord, but at most `maxLength` characters of the word are taken; the
// rest of a longer word stays in the stream. A huge one-word file thus never
// makes a huge string.
bool readWord(std::istream& in, std::string& word, std::size_t maxLength);

// The next word read as a decimal integer, as `>>` into an int32 would: an
// optional sign and the leading digits (values beyond the 32-bit range clamp).
// A word with no leading digits fails the stream (so every later read fails
// too) and gives false with `value` 0.
bool readInt(std::istream& in, int& value);

// A flag number, read as readInt; a number the stream has lost (a block cut
// short, a word without digits) reads as -1, "no flag", never as flag 0.
bool readFlagNumber(std::istream& in, int& flag);

// The next word as a boolean: "T" is true, any other word false. False as the
// result when no word could be read.
bool readBool(std::istream& in, bool& value);

// One line without its line end ("\n" or "\r\n"). False at the end of input.
bool readLine(std::istream& in, std::string& line);

// "T" or "F".
inline const char* boolWord(bool b) { return b ? "T" : "F"; }

// A word that reads back as itself: not empty, no white space.
bool isWritableWord(const std::string& word);

// A bare file name: not empty, no '/', no '\\', no "..".
bool isBareName(const std::string& name);

// Opens folder + "/" + name for reading when `name` is a bare name and the path
// is a regular file (a directory does not open). `folder` is "data" or "cfg".
// On failure `why` (when given) says why the file did not open.
bool openForRead(std::ifstream& in, const std::string& folder, const std::string& name, std::string* why = nullptr);

// Why `path` cannot be read as a regular file ("" when it can be looked at
// as one): the C library's text for a missing or unreadable path, "not a
// regular file" for a FIFO, a device and the like, and its text for EISDIR
// for a folder. Never opens the path.
std::string notARegularFile(const std::string& path);

// The largest area, texture, animation or animated-texture file read: far
// beyond any real one (the shipped areas are a few kilobytes).
constexpr std::uintmax_t MAX_READ_FILE_BYTES = std::uintmax_t(64) << 20;

// As openForRead, but a file larger than MAX_READ_FILE_BYTES is refused: it
// is not read. Given why, the reason is put there for the caller to tell;
// without it, standard error names the file.
bool openBoundedForRead(std::ifstream& in, const std::string& folder, const std::string& name,
                        std::string* why = nullptr);

// The whole of folder + "/" + name, read once into `text` with every CR that
// ends a line dropped, so that CR LF files read exactly like LF files. False
// (`text` empty) when the file does not open as openForRead would open it,
// and when it is larger than MAX_READ_FILE_BYTES: such a file is refused,
// named on standard error, and nothing of it is read.
bool readBoundedText(const std::string& folder, const std::string& name, std::string& text);

// A stream reading a string in place (no copy of it is made); it may be
// rewound as a string stream can. The string must outlive the stream and not
// change meanwhile.
class TextInput : public std::istream {
public:
    explicit TextInput(const std::string& text);

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(const std::string& text);

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    };
    Buffer buffer_;
};

// Writes `path` through `write` into a temporary file in the same folder and
// renames it over `path` only when `write` returned true and every byte
// reached the disk. On failure the old file is left as it was and false is
// returned. `path` is a relative path such as "data/101.lvl".
//
// A file that cannot be opened for writing (write-protected, also for a user
// the system would let through anyway) is not replaced: false. The new file
// keeps the old one's mode. When `path` is a symbolic link the file it points
// to is written and the link stays a link. The temporary file gets a fresh
// unique name and is created exclusively, so a link planted in the folder is
// never followed. A folder without any write permission is treated as a
// write-protected file is.
//
// Temporary files of an earlier save of the same target that never reached
// its rename (the game was killed) are removed first (see
// removeLeftTemporaries). On failure `why` (when given) says what failed: the
// C library's text for the error, or what was found instead of a regular file.
bool saveAtomically(const std::string& path, const std::function<bool(std::ostream&)>& write,
                    std::string* why = nullptr);

// Removes the temporary files that saveAtomically leaves beside the file
// `path` stands for (through its links, as a save would write it) when it is
// killed before its rename: regular files named as the target followed by
// ".tmp-" and six letters or digits, in the target's folder. Nothing else is
// touched. Returns how many were removed.
int removeLeftTemporaries(const std::string& path);

} // namespace textio
