#include "platform/dialog_services.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace {
DialogServices& current()
{
    static DialogServices services;
    return services;
}
}

void setDialogServices(const DialogServices& services) { current() = services; }
const DialogServices& dialogServices() { return current(); }

int showMessageBox(const std::string& text, const std::string& caption, MessageBoxStyle style)
{
    MessageBoxer* m = current().messages;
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
    for (char ch : filter) {
        if (ch == '|') {
            if (part.empty())
                break;  // "||": the end of the list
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
    const fs::path name = file.lexically_relative(base);
    if (name.empty() || name == ".")
        return whole.generic_string();
    return name.generic_string();
}

} // namespace platform
