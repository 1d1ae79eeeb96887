#pragma once

// Files and folders, as the game reads and saves them: a whole file read at
// once, a whole file written so that it replaces the old one only complete,
// and the names in a folder. Paths are used as given (relative ones from the
// working directory). Messages are the C library's texts for its errors.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The C library's text for an error number.
std::string errorText(int error);

// Why `path` cannot be read as a regular file ("" when it can be looked at as
// one), following links: the C library's text for a missing or unreadable
// path, its text for EISDIR for a folder, and "not a regular file" for a
// FIFO, a device and the like. Never opens the path.
std::string notARegularFile(const std::string& path);

// True when `path`, followed through its links, names something.
bool pathExists(const std::string& path);

// True when something is at `path` (a link counts as itself, wherever it
// points), and also when that cannot be told (a folder on the way that cannot
// be searched): only a name that is surely free gives false.
bool nameTaken(const std::string& path);

enum class ReadWhole {
    READ,       // `bytes` holds the whole file
    NOT_OPENED, // missing, unreadable, or not a regular file (a folder, a FIFO)
    TOO_LARGE,  // more than `maxBytes`: nothing of it is kept
};

// Reads the whole regular file `path` into `bytes`, at most `maxBytes` of
// it: a larger file is refused before it is read, and one that grows past
// the bound while it is read is refused too (`bytes` then empty). `size`,
// when given, gets the size that was refused. A FIFO or device is never
// waited on.
ReadWhole readWhole(const std::string& path, std::string& bytes, std::uintmax_t maxBytes,
                    std::uintmax_t* size = nullptr);

// Writes a whole file: `content` makes its bytes, then they go into a
// temporary file in the same folder, which is renamed over `path` only after
// every byte was written and reached the disk (fsync). On any failure the old
// file is left as it was and false is returned; `why` (when given) says what
// failed, "its content could not be made" when `content` returned false.
//
// A file that cannot be opened for writing (write-protected, also for a user
// the system would let through anyway) is not replaced, and neither is a
// file in a folder without any write permission. The new file keeps the old
// one's mode (a new one gets what an ordinary create would give it). When
// `path` is a symbolic link, or a chain of them, the file at its end is
// written and the links stay links. The temporary file gets a fresh unique
// name and is created exclusively, so a link planted in the folder is never
// followed. `content` is called only once the file is known to be
// replaceable.
//
// Temporaries that an earlier write of the same file left when it was killed
// before its rename are removed first (see removeLeftTemporaries).
bool writeWhole(const std::string& path, const std::function<bool(std::string& bytes)>& content,
                std::string* why = nullptr);
bool writeWhole(const std::string& path, const std::string& bytes, std::string* why = nullptr);

// Removes the temporary files writeWhole leaves beside the file `path` stands
// for (through its links, as a write would go) when it is killed before its
// rename: regular files named as that file followed by ".tmp-" and six
// letters or digits, in its folder. Nothing else is touched. Returns how many
// were removed.
int removeLeftTemporaries(const std::string& path);

enum class EntryKind { REGULAR, FOLDER, LINK, OTHER };

struct FolderEntry {
    std::string name;
    EntryKind kind; // the entry itself: a link is LINK, wherever it points
};

// The entries of `folder`, without "." and "..", in the order the system
// gives them. False (and `entries` empty) when the folder cannot be read.
bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries);

// Removes the file (or link) at `path`; false when it could not be removed.
bool removeFile(const std::string& path);

// The working directory; empty when it cannot be named.
std::string workingFolder();

} // namespace platform
