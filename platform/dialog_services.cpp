#include "platform/dialog_services.h"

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

bool chooseFileToOpen(const std::string& filter, std::string& path)
{
    FileOpenDialog* f = current().files;
    return f ? f->chooseFile(filter, path) : false;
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

std::string fileNameOnly(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace platform
