/*
 * Reads the game's text files word by word or line by line, opens files by a bare name inside a
 * given folder, and writes saves through a producer that builds the bytes in memory. readInt and
 * readBool build on readWord, and readFlagNumber builds on readInt. Once the stream has failed,
 * every later read fails with it. openBoundedForRead adds a size cap to openForRead, while
 * readBoundedText loads a whole file at once. TextInput can then read such a string in place
 * without copying it.
 */
#include "runtime/core/text_io.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <istream>
#include <sstream>

#include "platform/files.h"
#include "runtime/core/file_report.h"

namespace textio {

bool readWord(std::istream& in, std::string& word)
{
    word.clear();
    if (!(in >> word)) {
        word.clear();
        return false;
    }
    return true;
}

bool readWord(std::istream& in, std::string& word, std::size_t maxLength)
{
    word.clear();
    // A width of 0 means no limit to >>, so a zero maxLength is refused here instead of reading a
    // word of any length; the stream is left untouched.
    if (maxLength == 0)
        return false;
    // The width limits how many characters >> stores, and that read resets it; the old width is
    // put back afterwards so the caller's later formatted reads behave as before.
    const std::streamsize oldWidth = in.width(static_cast<std::streamsize>(maxLength));
    const bool ok = static_cast<bool>(in >> word);
    in.width(oldWidth);
    if (!ok)
        word.clear();
    return ok;
}

bool readInt(std::istream& in, int& value)
{
    value = 0;
    std::string w;
    if (!readWord(in, w))
        return false;
    std::size_t i = 0;
    bool negative = false;
    // Only one sign is taken; in "--5" the second sign leaves no digit next, and the check below
    // fails.
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) {
        negative = w[i] == '-';
        ++i;
    }
    // The word itself was read, so the stream would still be good; failbit is set here by hand for
    // words such as "x12" or a lone "-", and value stays 0.
    if (i >= w.size() || !std::isdigit(static_cast<unsigned char>(w[i]))) {
        in.setstate(std::ios::failbit);
        return false;
    }
    long long v = 0;
    // Digits are read only up to the first non-digit: "12abc" gives 12, and the rest of the word
    // is dropped rather than left in the stream.
    for (; i < w.size() && std::isdigit(static_cast<unsigned char>(w[i])); ++i) {
        v = v * 10 + (w[i] - '0');
        // Capping at INT_MAX + 1 stops a long run of digits from overflowing long long, and the
        // one extra step lets a negative number reach INT_MIN: "-2147483648" becomes 2147483648,
        // then -2147483648; "99999999999" caps at 2147483648 and then drops to INT_MAX.
        if (v > static_cast<long long>(INT_MAX) + 1)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    value = static_cast<int>(v);
    return true;
}

bool readFlagNumber(std::istream& in, int& flag)
{
    int value = 0;
    const bool ok = readInt(in, value);
    // readInt leaves 0 on failure, which is a real flag number, so -1 is put in its place.
    flag = ok ? value : -1;
    return ok;
}

bool readBool(std::istream& in, bool& value)
{
    std::string w;
    bool ok = readWord(in, w);
    // On a failed read w is empty, so value becomes false as well as the result.
    value = (w == "T");
    return ok;
}

bool readLine(std::istream& in, std::string& line)
{
    line.clear();
    if (!std::getline(in, line))
        return false;
    // Only one CR right before the end is removed: "a\r\r" leaves "a\r".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool isWritableWord(const std::string& word)
{
    if (word.empty())
        return false;
    for (unsigned char c : word)
        if (std::isspace(c))
            return false;
    return true;
}

bool isBareName(const std::string& name)
{
    if (name.empty())
        return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return false;
    // Any ".." is refused, not just a name that is exactly "..": "a..b" fails too.
    if (name.find("..") != std::string::npos)
        return false;
    return true;
}

namespace {

std::string errorText(int error) { return filereport::reasonOf(error); }

void setWhy(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
}

} // namespace

std::string notARegularFile(const std::string& path) { return platform::notARegularFile(path); }

bool openForRead(std::ifstream& in, const std::string& folder, const std::string& name, std::string* why)
{
    // The name is checked before it is joined to the folder, so the path is always the folder plus
    // one plain name; the message tells an empty name apart from a rejected one.
    if (!isBareName(name)) {
        setWhy(why, name.empty() ? "no file name given" : "not a plain file name");
        return false;
    }
    std::string path = folder + "/" + name;
    const std::string notRegular = notARegularFile(path);
    // A non-empty answer is the reason for refusal and is passed on as it is; the path is then
    // never opened.
    if (!notRegular.empty()) {
        setWhy(why, notRegular);
        return false;
    }
    // errno is cleared first so that a value left by an earlier call is not reported; if the open
    // fails without setting errno, a fixed text is given instead.
    errno = 0;
    in.open(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        setWhy(why, errno ? errorText(errno) : std::string("cannot be opened"));
        return false;
    }
    return true;
}

namespace {

std::string tooLargeReason(std::uintmax_t size)
{
    return "refused: " + std::to_string(size) + " bytes, larger than any such file can be (at most " +
           std::to_string(MAX_READ_FILE_BYTES) + ")";
}

// Says on standard error that the file is refused for its size.
void refuseTooLarge(const std::string& path, std::uintmax_t size)
{
    std::fprintf(stderr, "%s: %s\n", path.c_str(), tooLargeReason(size).c_str());
}

} // namespace

bool openBoundedForRead(std::ifstream& in, const std::string& folder, const std::string& name, std::string* why)
{
    if (!openForRead(in, folder, name, why))
        return false;
    // The size of what was opened, not of whatever the name points at now.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // A failed tellg gives -1, which is refused too and reported as 0 bytes.
    if (size < 0 || static_cast<std::uintmax_t>(size) > MAX_READ_FILE_BYTES) {
        const std::uintmax_t bytes = size < 0 ? 0 : static_cast<std::uintmax_t>(size);
        if (why)
            *why = tooLargeReason(bytes);
        else
            refuseTooLarge(folder + "/" + name, bytes);
        // The stream is closed so that a refused file is not left open for the caller to read
        // from.
        in.close();
        return false;
    }
    // A seek that failed shows up here: the stream is not good, and false is returned.
    return in.good();
}

bool readBoundedText(const std::string& folder, const std::string& name, std::string& text)
{
    text.clear();
    // Unlike openForRead, this does not consult notARegularFile; only the bare-name check is made.
    if (!isBareName(name))
        return false;
    const std::string path = folder + "/" + name;
    std::uintmax_t size = 0;
    const platform::ReadWhole read = platform::readWhole(path, text, MAX_READ_FILE_BYTES, &size);
    // Only a too-large file is named on standard error; any other result just returns false.
    if (read == platform::ReadWhole::TOO_LARGE)
        refuseTooLarge(path, size);
    if (read != platform::ReadWhole::READ)
        return false;
    // Every CR before a LF dropped, in place.
    const std::size_t got = text.size();
    std::size_t kept = 0;
    // kept never passes i, so writing at kept never overwrites a byte still to be read. Example:
    // "a\r\nb\r" becomes "a\nb\r", because the last CR has no LF after it and stays.
    for (std::size_t i = 0; i < got; ++i) {
        if (text[i] == '\r' && i + 1 < got && text[i + 1] == '\n')
            continue;
        text[kept++] = text[i];
    }
    text.resize(kept);
    return true;
}

TextInput::Buffer::Buffer(const std::string& text)
{
    char* begin = const_cast<char*>(text.data());
    // The get area spans the string's own bytes, so nothing is copied; setg takes char*, hence the
    // const_cast.
    setg(begin, begin, begin + text.size());
}

std::streambuf::pos_type TextInput::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                    std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    // Offsets count from the string's start: 0 for beg, the read position for cur, the length for
    // end.
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = gptr() - eback();
    else if (dir == std::ios_base::end)
        base = egptr() - eback();
    const off_type to = base + off;
    // A target before the start or past the end gives -1 and leaves the position alone. For a
    // 10-byte string read up to 4, seekoff(-5, cur) gives -1, and seekoff(0, end) moves to 10.
    if (to < 0 || to > egptr() - eback())
        return pos_type(off_type(-1));
    setg(eback(), eback() + to, egptr());
    return pos_type(to);
}

std::streambuf::pos_type TextInput::Buffer::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

// The istream base is built before buffer_ exists, so it starts with no buffer; rdbuf then
// attaches buffer_ and also clears the badbit that the null buffer set.
TextInput::TextInput(const std::string& text) : std::istream(nullptr), buffer_(text) { rdbuf(&buffer_); }

bool saveAtomically(const std::string& path, const std::function<bool(std::ostream&)>& write, std::string* why)
{
    return platform::writeWhole(
        path,
        [&write](std::string& bytes) {
            std::ostringstream buffer(std::ios::out | std::ios::binary);
            // The caller's whole output is gathered in memory first; a false from write or a
            // failed buffer makes this producer return false with bytes left unset.
            if (!write(buffer) || !buffer.good())
                return false;
            bytes = buffer.str();
            return true;
        },
        why);
}

int removeLeftTemporaries(const std::string& path) { return platform::removeLeftTemporaries(path); }

} // namespace textio
