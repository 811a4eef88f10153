#pragma once
// INI files as the program keeps them: section and key names match without regard to
// ASCII letter case; booleans are "1"/"0" and read true when the value begins with "1";
// a value that is not a 32-bit integer reads as the default. Writing a key keeps every
// other line of the file where it was. Lines end in CR LF; LF alone is read too; a leading
// UTF-8 byte-order mark is passed over. A single value reads without the blanks around it
// (as after "Key = value"); the pairs of a whole section keep them, for search terms that
// begin or end with a blank. Line breaks cannot be stored.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvinex {

class IniFile {
public:
    IniFile() = default;
    // Loads `path`; a missing or unreadable file reads as empty.
    explicit IniFile(std::string path);

    const std::string& path() const { return path_; }
    // False when the file existed but could not be read (or is implausibly large).
    bool readOk() const { return readOk_; }

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // Key/value pairs of a section in file order, values exactly as stored; a repeated key
    // counts once, first wins.
    std::vector<std::pair<std::string, std::string>> sectionValues(std::string_view section) const;

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    int readInteger(std::string_view section, std::string_view key, int def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void eraseSection(std::string_view section);

    // The file's text, every line ended by CR LF.
    std::string text() const;
    // Writes the file completely or not at all; never replaces a file that existed but
    // could not be read.
    bool save(std::string* error = nullptr) const;

private:
    struct Found {
        long sectionLine = -1;  // header line of the first matching section
        long keyLine = -1;      // line of the first matching key inside it
        long sectionEnd = -1;   // one past the last line of that section
    };
    Found find(std::string_view section, std::string_view key) const;

    std::string path_;
    bool readOk_ = true;
    std::vector<std::string> lines_;
};

}  // namespace sorvinex
