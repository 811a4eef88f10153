#include "core/config/ini_file.h"

#include "core/util/atomic_file.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"

namespace sorvinex {

namespace {

// Options and history files are a few KiB; anything far larger is not ours to parse.
constexpr std::size_t kMaxIniBytes = 16u << 20;

// Section name of a header line, or nothing when the line is no header.
std::optional<std::string_view> headerName(std::string_view line) {
    // Text after the bracket is ignored: "[ Suche ] x" gives "Suche". "[]" is a header with an
    // empty name and still ends the section before it.
    std::string_view t = trimView(line);
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimView(t.substr(1, close - 1));
}

// Key and value of a key line; comments and lines without '=' have none. The value is
// everything after the '=' as stored; readers of single values trim it.
bool splitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    // The trimmed copy only serves to recognise blank lines and comments. The split uses the line
    // itself, so " Term = ab " gives the key "Term" and the value " ab " with its blanks.
    std::string_view t = trimView(line);
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return false;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = trimView(line.substr(0, eq));
    value = line.substr(eq + 1);
    return !key.empty();
}

// A line break inside a value would add lines to the file.
std::string oneLine(std::string_view v) {
    std::string r(v);
    // Each character is replaced on its own, so "a\r\nb" becomes "a", two blanks and "b".
    for (char& c : r)
        if (c == '\r' || c == '\n')
            c = ' ';
    return r;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    std::string data;
    if (!readWholeFile(path_, data, kMaxIniBytes)) {
        std::error_code ec;
        readOk_ = !std::filesystem::exists(toPath(path_), ec);
        return;
    }
    // Editors on Windows begin a UTF-8 file with a byte-order mark; it belongs to no line. Every
    // mark at the start goes: a file saved from this one must read back as the same lines.
    size_t start = 0;
    while (data.compare(start, 3, "\xEF\xBB\xBF") == 0)
        start += 3;
    while (start < data.size()) {
        size_t nl = data.find('\n', start);
        size_t end = (nl == std::string::npos) ? data.size() : nl;
        size_t stop = end;
        if (stop > start && data[stop - 1] == '\r')
            --stop;
        lines_.emplace_back(data, start, stop - start);
        start = (nl == std::string::npos) ? data.size() : nl + 1;
    }
}

// A negative sectionLine or keyLine means not found; sectionEnd is one past the section's last
// line. For the lines "[A]", "x=1", "" and "[B]", looking for x in A gives section 0, key 1 and
// end 3. An empty key looks for the section alone.
IniFile::Found IniFile::find(std::string_view section, std::string_view key) const {
    Found f;
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (auto name = headerName(lines_[i])) {
            // Tested before the new header's name, so even a second header of the same name ends
            // the section.
            if (inSection) {
                f.sectionEnd = static_cast<long>(i);
                return f;
            }
            inSection = equalsIgnoreAsciiCase(*name, section);
            if (inSection)
                f.sectionLine = static_cast<long>(i);
            continue;
        }
        if (!inSection || f.keyLine >= 0 || key.empty())
            continue;
        std::string_view k, v;
        if (splitKeyLine(lines_[i], k, v) && equalsIgnoreAsciiCase(k, key))
            f.keyLine = static_cast<long>(i);
    }
    if (inSection)
        f.sectionEnd = static_cast<long>(lines_.size());
    return f;
}

bool IniFile::sectionExists(std::string_view section) const {
    return find(section, {}).sectionLine >= 0;
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
    return find(section, key).keyLine >= 0;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    Found f = find(section, key);
    if (f.keyLine < 0)
        return std::nullopt;
    std::string_view k, v;
    splitKeyLine(lines_[static_cast<size_t>(f.keyLine)], k, v);
    // "DataPath = /home/x" as people and tools write it means "/home/x".
    return std::string(trimView(v));
}

std::vector<std::pair<std::string, std::string>> IniFile::sectionValues(
    std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> out;
    Found f = find(section, {});
    if (f.sectionLine < 0)
        return out;
    // Runs in file order and keeps the first of several equal keys, the same one that value
    // returns.
    for (long i = f.sectionLine + 1; i < f.sectionEnd; ++i) {
        std::string_view k, v;
        if (!splitKeyLine(lines_[static_cast<size_t>(i)], k, v))
            continue;
        bool seen = false;
        for (const auto& kv : out)
            seen = seen || equalsIgnoreAsciiCase(kv.first, k);
        if (!seen)
            out.emplace_back(std::string(k), std::string(v));
    }
    return out;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    auto v = value(section, key);
    return v ? *v : std::string(def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const {
    auto v = value(section, key);
    int out = def;
    // A missing value and one that is not a number both give the default; blanks around the number
    // are allowed.
    if (v && parseInt32(trimView(*v), out))
        return out;
    return def;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
    auto v = value(section, key);
    const std::string_view t = v ? trimView(*v) : std::string_view();
    if (t.empty())
        return def;
    // Only the first character counts: "1" and "10" are true, "0" and "true" are false. A blank
    // value gives the default instead.
    return t.front() == '1';
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string line = std::string(key) + "=" + oneLine(value);
    Found f = find(section, key);
    if (f.keyLine >= 0) {
        std::string_view k, v;
        splitKeyLine(lines_[static_cast<size_t>(f.keyLine)], k, v);
        // The key keeps the spelling it has in the file. k points into the line being replaced,
        // which works because the new text is complete before the assignment.
        lines_[static_cast<size_t>(f.keyLine)] = std::string(k) + "=" + oneLine(value);
        return;
    }
    if (f.sectionLine >= 0) {
        // After the section's last non-blank line, so blank separators stay in place.
        long at = f.sectionEnd;
        // With "[A]", "x=1", "" and "[B]", at goes from 3 to 2 and the new line lands before the
        // blank one. In a section of blank lines only, it stops right below the header.
        while (at - 1 > f.sectionLine && trimView(lines_[static_cast<size_t>(at - 1)]).empty())
            --at;
        lines_.insert(lines_.begin() + at, line);
        return;
    }
    // A new section is set off by a blank line, unless the file is empty or already ends with one.
    if (!lines_.empty() && !trimView(lines_.back()).empty())
        lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(line);
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::eraseSection(std::string_view section) {
    // find reports only the first section of a name, so the search repeats until none is left. The
    // lines erased run from the header to just before the next one, comments included.
    for (;;) {
        Found f = find(section, {});
        if (f.sectionLine < 0)
            return;
        lines_.erase(lines_.begin() + f.sectionLine, lines_.begin() + f.sectionEnd);
        // The blank line that separated it from the section before goes with it.
        while (!lines_.empty() && trimView(lines_.back()).empty())
            lines_.pop_back();
    }
}

std::string IniFile::text() const {
    std::string out;
    // Each line ends in "\r\n" here, whatever line ends the file had when it was read.
    for (const auto& l : lines_) {
        out += l;
        out += "\r\n";
    }
    return out;
}

bool IniFile::save(std::string* error) const {
    // Replacing a file we could not read would drop everything we did not see.
    if (!readOk_) {
        // The message is optional: a null pointer just leaves the caller with false.
        if (error)
            *error = "Die vorhandene Datei konnte nicht gelesen werden.";
        return false;
    }
    return writeFileAtomically(path_, text(), error);
}

}  // namespace sorvinex
