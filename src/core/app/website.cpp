/*
 * Builds the website addresses and the questions asked before one is opened. Addresses are joined
 * from the configured base and a fixed path, and the host is cut out of the base by text search
 * alone, without checking that the address is well formed.
 */
#include "core/app/website.h"

#include "core/app/program_info.h"

namespace sorvinex {
namespace {

// Removes all of them, so a base ending in "//" still joins a path such as "/download.html" with a
// single slash.
std::string_view withoutTrailingSlashes(std::string_view s) {
    while (!s.empty() && s.back() == '/')
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::string websiteHost(std::string_view base) {
    if (const auto scheme = base.find("://"); scheme != std::string_view::npos)
        base.remove_prefix(scheme + 3);
    base = base.substr(0, base.find_first_of("/?#"));
    // A user part ("name@host") is not the host.
    if (const auto at = base.rfind('@'); at != std::string_view::npos)
        base.remove_prefix(at + 1);
    // An IPv6 address holds colons itself, so it is cut at its bracket: "[::1]:8080" gives
    // "[::1]".
    if (!base.empty() && base.front() == '[') {
        const auto close = base.find(']');
        return std::string(
            base.substr(0, close == std::string_view::npos ? base.size() : close + 1));
    }
    return std::string(base.substr(0, base.find(':')));
}

std::string websiteAddress(std::string_view base, std::string_view path) {
    std::string r(withoutTrailingSlashes(base));
    r += path;
    return r;
}

std::string startPageAddress() {
    return websiteBaseAddress();
}
std::string onlineHelpAddress() {
    return websiteAddress(websiteBaseAddress(), kOnlineHelpPath);
}

std::string websiteMenuQuestion(std::string_view host) {
    return "Soll die Internetseite \"" + std::string(host) + "\" aufgerufen werden?";
}

std::string websiteLinkQuestion(std::string_view base) {
    return "Soll die Internetseite \"" + std::string(base) + "\"\r\naufgerufen werden?";
}

}  // namespace sorvinex
