/*
 * Decides whether a name can serve as a catalogue's file name and returns the first problem found.
 * The checks build on each other: restorableNameProblem takes a full file name, strips the
 * extension and passes the rest to checkCatalogueName, which puts the extension back on and calls
 * fileNameProblem. The Windows rules are a parameter, not a platform switch, so they can be
 * applied on any system.
 */
#include "core/catalogue/catalogue_names.h"

#include <string>

#include "core/catalogue/catalogue_list.h"
#include "core/util/text.h"
#include "core/util/utf8.h"

namespace sorvinex {
namespace {

bool isWindowsDevice(std::string_view name) {
    // The system treats "CON.txt" and "CON .txt" like "CON".
    std::string_view stem = name.substr(0, name.find('.'));
    // "CON .txt" is cut at the first dot to "CON ", and this loop leaves "CON".
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    static constexpr std::string_view plain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (std::string_view p : plain)
        if (equalsIgnoreAsciiCase(stem, p))
            return true;
    // Needs a fourth byte, so plain "COM" is no device.
    if (stem.size() < 4 || !(equalsIgnoreAsciiCase(stem.substr(0, 3), "COM") ||
                             equalsIgnoreAsciiCase(stem.substr(0, 3), "LPT")))
        return false;
    // The whole rest must be one digit: "COM1" is a device, "COM0" and "COM10" are not.
    // Superscripts take two bytes in UTF-8 and are therefore compared as strings.
    const std::string_view number = stem.substr(3);
    // The superscript digits 1, 2 and 3 count as well.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Length as the file system counts it: bytes, or UTF-16 units on Windows (valid UTF-8).
std::size_t fileNameUnits(std::string_view name, bool windows) {
    if (!windows)
        return name.size();
    std::size_t units = 0;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        // Continuation bytes add nothing; a lead byte from 0xF0 starts a character that needs two
        // UTF-16 units. "Süd" is 4 bytes but 3 units.
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

}  // namespace

NameProblem fileNameProblem(std::string_view fileName, bool windowsRules) {
    // Must come first: back() further down needs at least one character.
    if (fileName.empty())
        return NameProblem::Empty;
    if (fileName == "." || fileName == "..")
        return NameProblem::DotName;
    // Comes before the length check, whose unit count relies on valid UTF-8.
    if (windowsRules && !isValidUtf8(fileName))
        return NameProblem::NotText;
    // The leftmost bad character decides: under Windows rules "a:b/c" gives WindowsChar, not
    // Separator.
    for (const char c : fileName) {
        if (c == '/' || (windowsRules && c == '\\'))
            return NameProblem::Separator;
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters.
        if (c == '\0' || (windowsRules && static_cast<unsigned char>(c) < 0x20))
            return NameProblem::ControlChar;
        if (windowsRules && std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            return NameProblem::WindowsChar;
    }
    if (windowsRules && isWindowsDevice(fileName))
        return NameProblem::WindowsDevice;
    if (windowsRules && (fileName.back() == '.' || fileName.back() == ' '))
        return NameProblem::TrailingDotOrBlank;
    if (fileNameUnits(fileName, windowsRules) > kMaxFileNameUnits)
        return NameProblem::TooLong;
    return NameProblem::None;
}

NameProblem checkCatalogueName(std::string_view name, bool windowsRules) {
    // Empty and dot names are caught before the extension is added, because ".sorvx" or "...sorvx"
    // would pass the check below.
    if (name.empty())
        return NameProblem::Empty;
    if (name == "." || name == "..")
        return NameProblem::DotName;
    // Refuses "\" under either set of rules, while fileNameProblem allows it without the Windows
    // ones.
    if (name.find_first_of("/\\") != std::string_view::npos)
        return NameProblem::Separator;
    // Checked with the extension, so the length limit covers the name as stored.
    return fileNameProblem(std::string(name) + kCatalogueExtension, windowsRules);
}

NameProblem restorableNameProblem(std::string_view fileName, bool windowsRules) {
    const std::string_view extension = kCatalogueExtension;
    // Also ensures that the subtraction in the last line cannot underflow.
    if (!endsWithIgnoreAsciiCase(fileName, extension))
        return NameProblem::NotCatalogue;
    // Valid UTF-8 and no control characters, 0x7F included, are demanded here whatever
    // windowsRules says.
    if (!isValidUtf8(fileName))
        return NameProblem::NotText;
    for (const char ch : fileName) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F)
            return NameProblem::ControlChar;
    }
    return checkCatalogueName(fileName.substr(0, fileName.size() - extension.size()), windowsRules);
}

}  // namespace sorvinex
