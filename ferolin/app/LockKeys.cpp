#include "ferolin/app/LockKeys.h"

#include <fstream>
#include <string>
#include <system_error>

namespace ferolin::app {
namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool lit(const std::filesystem::path& led) {
    std::ifstream in(led / "brightness");
    int brightness = 0;
    return in >> brightness && brightness > 0;
}

}  // namespace

LockKeys readLockKeys(const std::filesystem::path& ledsDir) {
    LockKeys keys;
    std::error_code error;
    // A machine without the folder (a container, another system) has no lock key lit.
    for (const auto& entry : std::filesystem::directory_iterator(ledsDir, error)) {
        const std::string name = entry.path().filename().string();
        if (endsWith(name, "::capslock")) keys.caps = keys.caps || lit(entry.path());
        else if (endsWith(name, "::numlock")) keys.num = keys.num || lit(entry.path());
        else if (endsWith(name, "::scrolllock")) keys.scroll = keys.scroll || lit(entry.path());
    }
    return keys;
}

}  // namespace ferolin::app
