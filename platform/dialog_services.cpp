/*
 * Keeps one process-wide set of dialog services that the free functions route through, and turns
 * "name|pattern|" filter strings into type lists with chooser patterns. It also expresses a chosen
 * path relative to a folder, and checks file names for multi-byte UTF-8 characters or turns them
 * into 8-bit text for messages.
 */
#include "platform/dialog_services.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {
DialogServices& current()
{
    // Default-constructed on first use; setDialogServices replaces it whole.
    static DialogServices services;
    return services;
}
} // namespace

void setDialogServices(const DialogServices& services) { current() = services; }
const DialogServices& dialogServices() { return current(); }

int showMessageBox(const std::string& text, const std::string& caption, MessageBoxStyle style)
{
    MessageBoxer* m = current().messages;
    // With no message box installed the answer is 0, neither IDOK nor IDCANCEL.
    return m ? m->show(text, caption, style) : 0;
}

bool chooseFileToOpen(const std::string& folder, const std::string& filter, std::string& path)
{
    FileOpenDialog* f = current().files;
    return f ? f->chooseFile(FileOpenRequest{folder, fileTypesOf(filter)}, path) : false;
}

std::vector<std::pair<std::string, std::string>> parseFileFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string part;
    // A part not closed by '|' is dropped, as is a last name without its pattern: "Text
    // (*.txt)|*.txt|All|" gives one pair.
    for (char ch : filter) {
        if (ch == '|') {
            if (part.empty())
                break; // "||": the end of the list
            parts.push_back(part);
            part.clear();
        } else {
            part += ch;
        }
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

namespace {

// A chooser pattern for one of "*.bmp;*.pcx".
std::string chooserPattern(const std::string& patterns)
{
    std::vector<std::string> parts;
    std::string part;
    // The appended ';' closes the last pattern; empty ones are skipped and "*.*" becomes "*", so
    // "*.bmp;*.pcx" gives "{*.bmp,*.pcx}" while "*.txt" stays bare.
    for (char ch : patterns + ";") {
        if (ch != ';') {
            part += ch;
            continue;
        }
        if (!part.empty())
            parts.push_back(part == "*.*" ? "*" : part);
        part.clear();
    }
    std::string joined;
    for (const std::string& p : parts)
        joined += (joined.empty() ? "" : ",") + p;
    return parts.size() > 1 ? "{" + joined + "}" : joined;
}

} // namespace

std::vector<FileType> fileTypesOf(const std::string& filter)
{
    std::vector<FileType> types;
    for (const auto& pair : parseFileFilter(filter)) {
        std::string name = pair.first;
        const std::string bracketed = "(" + pair.second + ")";
        // The pattern repeated in brackets is cut from the name: "Bitmaps (*.bmp)" with "*.bmp"
        // becomes "Bitmaps", then gets one trailing space back unless empty.
        if (name.size() >= bracketed.size() &&
            name.compare(name.size() - bracketed.size(), bracketed.size(), bracketed) == 0)
            name.erase(name.size() - bracketed.size());
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        types.push_back({name.empty() ? name : name + " ", chooserPattern(pair.second)});
    }
    return types;
}

std::string nameInFolder(const std::string& path, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The folders' links are resolved where they exist, so that a path
    // through a link to the folder counts as in it; the file's own name is
    // kept as it is, a link in the folder being opened through the folder.
    const fs::path whole = fs::absolute(path, error).lexically_normal();
    const fs::path file = fs::weakly_canonical(whole.parent_path(), error) / whole.filename();
    const fs::path base = fs::weakly_canonical(fs::absolute(folder, error), error);
    // With folder "/data/props", "/data/props/a.txt" gives "a.txt" and "/data/other/b.txt" gives
    // "../other/b.txt"; the whole path is returned when no relative form exists or the path is the
    // folder itself.
    const fs::path name = file.lexically_relative(base);
    if (name.empty() || name == ".")
        return whole.generic_string();
    return name.generic_string();
}

namespace {

// The UTF-8 character at `s[i]`: its code and length; length 0 when no
// well-formed character (shortest form, no surrogate, at most U+10FFFF)
// starts there.
struct Utf8Char {
    unsigned code;
    size_t length;
};

Utf8Char utf8At(const std::string& s, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned lead = byte(i);
    size_t length = 0;
    unsigned code = 0, least = 0;
    if (lead < 0x80)
        return {lead, 1};
    // Leads C0 and C1 could only start overlong forms, so they are refused here; `least` catches
    // the other overlong forms, e.g. E0 80 80 decodes to 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07, least = 0x10000;
    else
        return {0, 0};
    if (i + length > s.size())
        return {0, 0};
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return {0, 0};
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {0, 0};
    return {code, length};
}

} // namespace

bool textShowsFileName(const std::string& name)
{
    for (size_t i = 0; i < name.size(); ++i)
        if (utf8At(name, i).length > 1)
            return false;
    return true;
}

std::string fileNameForMessage(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const Utf8Char c = utf8At(name, i);
        if (c.length <= 1) {
            out += name[i++];
            continue;
        }
        // C3 A9 decodes to 0xE9 and becomes that one byte; E2 82 AC decodes to 0x20AC and is
        // written "<U+20AC>". Malformed bytes are copied as they are.
        if (c.code <= 0xFF) {
            out += static_cast<char>(c.code);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", c.code);
            out += code;
        }
        i += c.length;
    }
    return out;
}

} // namespace platform
