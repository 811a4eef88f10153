#pragma once
// The program's website: every address is its base address (scheme and host) followed by
// a fixed path; the donation page is an address of its own.
#include <string>
#include <string_view>

namespace sorvinex {

inline constexpr const char* kOnlineHelpPath = "/help/Online-Hilfe.html";
inline constexpr const char* kVersionFilePath = "/downloads/version.dat";
inline constexpr const char* kDownloadPagePath = "/download.html#NewVersion";

// The host name of a base address such as "https://host:8443/": no scheme, port, path or
// trailing "/".
std::string websiteHost(std::string_view base);
// `base` (a trailing "/" dropped) followed by `path`.
std::string websiteAddress(std::string_view base, std::string_view path);

// The endpoints on the configured website.
std::string startPageAddress();
std::string onlineHelpAddress();

// The question of the menu command: names the host alone.
std::string websiteMenuQuestion(std::string_view host);
// The question of the info window's link: names the full base address.
std::string websiteLinkQuestion(std::string_view base);

}  // namespace sorvinex
