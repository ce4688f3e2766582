/*
 * Gathers passwords from repeated options and password files into one ordered list, then hands the
 * whole list to the library in a single call to applyPasswords.
 */
#include "Passwords.h"

#include "plotrend/plotrend.h"

#include <fstream>

namespace plotrend::tool {

bool takePasswordOption(const std::string& option, const std::string& value, std::vector<std::string>& passwords,
                        std::string& error)
{
    if (option == "--password") {
        passwords.push_back(value);
        return true;
    }
    if (option != "--password-file")
        return false;
    std::ifstream in(value);
    if (!in) {
        error = "cannot read the password file '" + value + "'";
        return true;
    }
    for (std::string line; std::getline(in, line);) {
        // Dropping a trailing carriage return lets files with CRLF line ends work. Blank lines are
        // skipped, so no password from a file is empty.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            passwords.push_back(line);
    }
    return true;
}

void applyPasswords(const std::vector<std::string>& passwords)
{
    if (passwords.empty())
        return;
    std::vector<const char*> list;
    for (const std::string& p : passwords)
        list.push_back(p.c_str());
    plotrendSet2004Passwords(list.data(), static_cast<int>(list.size()));
}

}  // namespace plotrend::tool
