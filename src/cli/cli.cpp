/*
 * Runs the command-line face of the catalogue program: it reads the words after the program name,
 * picks one command and returns its exit code. The run function takes the options before the
 * command and hands the remaining words to a command function, which parses them by its own rules,
 * settles the catalogue folder, calls the catalogue, search or backup code and prints. Results go
 * to out through a buffered Output, while messages and progress go to err, so a pipe carries
 * results only. A single stop flag, set by requestStop, is polled by the long-running searches,
 * walks, duplicate scans and exports.
 */
#include "cli/cli.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/app/command_line.h"
#include "core/app/program_info.h"
#include "core/backup/backup_container.h"
#include "core/catalogue/catalogue_details.h"
#include "core/catalogue/catalogue_export.h"
#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/catalogue_list.h"
#include "core/catalogue/duplicates.h"
#include "core/catalogue/folder_walk.h"
#include "core/catalogue/medium_place.h"
#include "core/catalogue/read_in_plan.h"
#include "core/config/options_store.h"
#include "core/search/catalogue_search.h"
#include "core/search/ordered_search.h"
#include "core/search/search_worker.h"
#include "core/search/type_filter.h"
#include "core/util/fs_path.h"
#include "core/util/text.h"

#ifdef _WIN32
#include <io.h>
#define SORVINEX_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define SORVINEX_ISATTY(f) isatty(fileno(f))
#endif

namespace sorvinex::cli {

namespace {

namespace fs = std::filesystem;

// Shared by the whole file and never set back to false, so a stop asked for before a command
// begins its work still ends that work.
std::atomic<bool> stopFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

constexpr const char* kProgram = "sorvinex-cli";
// Messages are one line each.
constexpr std::string_view kTerminalLineBreak = " ";

// Goes to out when help was asked for and to err when no command was given. The command names here
// and in the table inside run are kept in step by hand.
constexpr const char* kUsage =
    "Aufruf: sorvinex-cli [--daten ORDNER] BEFEHL [OPTIONEN]\n"
    "\n"
    "Durchsucht und erstellt Sorvinex-Archive ohne Programmfenster.\n"
    "\n"
    "Befehle:\n"
    "  suchen BEGRIFF        Archive nach einem Begriff durchsuchen\n"
    "  liste                 Archive des Archivordners mit Datum auflisten\n"
    "  einlesen ORDNER NAME  Einen Ordner als neues Archiv einlesen\n"
    "  sichern DATEI         Alle Archive in eine Sicherungsdatei schreiben\n"
    "  wiederherstellen DATEI  Archive aus einer Sicherungsdatei wiederherstellen\n"
    "  doppelte              Dateien gleichen Namens und gleicher Größe auflisten\n"
    "  export [ARCHIV...] DATEI  Alle Einträge als CSV- oder EFU-Datei schreiben\n"
    "\n"
    "Die englischen Befehle search, list, read, backup, restore, duplicates und export\n"
    "gelten ebenso.\n"
    "\n"
    "Optionen:\n"
    "  --daten ORDNER        Dieser Archivordner statt des eingestellten\n"
    "  -h, --help            Diese Hilfe anzeigen (auch nach einem Befehl)\n"
    "  --version             Version anzeigen\n";

constexpr const char* kSearchUsage =
    "Aufruf: sorvinex-cli suchen [OPTIONEN] BEGRIFF\n"
    "\n"
    "Gibt jeden Treffer als Zeile aus, wie die Ergebnisliste des Programms.\n"
    "Rückgabewert: 0 mit Treffern, 1 ohne Treffer, 2 bei einem Fehler.\n"
    "\n"
    "  -w, --ganze-woerter   Nur ganze Wörter finden\n"
    "  -v, --verzeichnisse   Verzeichnisnamen einbeziehen\n"
    "  -t, --typ GRUPPE      Nur Dateien der Gruppe (0-5 oder Name: Alle Dateien,\n"
    "                        Texte, Bilder, Videos, E-Books, Musik)\n"
    "  --anzahl              Nur die Anzahl der Treffer ausgeben\n"
    "  --details             Nach jedem Treffer, durch Tabulatoren getrennt, Größe in\n"
    "                        Bytes und Änderungsdatum (UTC) des Eintrags; \"-\", wo das\n"
    "                        Archiv sie nicht kennt (Ordner haben keine Größe)\n"
    "  --daten ORDNER        Dieser Archivordner statt des eingestellten\n";

constexpr const char* kListUsage =
    "Aufruf: sorvinex-cli liste [--details] [--ort] [--daten ORDNER]\n"
    "\n"
    "Gibt jedes Archiv des Archivordners mit dem Datum seiner Datei aus, durch einen\n"
    "Tabulator getrennt.\n"
    "\n"
    "  --details             Dazu, nach dem Datum: Einträge, Dateien, Bytes der\n"
    "                        Dateien, Größe und freier Platz des Mediums in Bytes,\n"
    "                        seine Kennung und wann es eingelesen wurde (UTC);\n"
    "                        \"-\", wo das Archiv es nicht kennt\n"
    "  --ort                 Dazu (zuletzt) den Ort, an dem das Medium des Archivs jetzt\n"
    "                        eingehängt ist, oder \"nicht verfügbar\"\n"
    "  --daten ORDNER        Dieser Archivordner statt des eingestellten\n";

constexpr const char* kReadUsage =
    "Aufruf: sorvinex-cli einlesen [OPTIONEN] ORDNER NAME\n"
    "\n"
    "Liest ORDNER mit allen Unterordnern ein und speichert die Liste als Archiv NAME im\n"
    "Archivordner. Strg+C bricht ab; ein vorhandenes Archiv bleibt dann unverändert.\n"
    "\n"
    "  --kommentar TEXT      Kommentar des Archivs\n"
    "  --ueberschreiben      Ein vorhandenes Archiv gleichen Namens ersetzen\n"
    "  --nur-namen           Nur die Namen speichern, ohne Größe und Datum der\n"
    "                        Einträge (sonst wie in den Programm-Optionen eingestellt)\n"
    "  --daten ORDNER        Dieser Archivordner statt des eingestellten\n";

constexpr const char* kDuplicatesUsage =
    "Aufruf: sorvinex-cli doppelte [--min-groesse N] [--daten ORDNER]\n"
    "\n"
    "Listet Dateien, die mit gleichem Namen und gleicher Größe mehrmals in den Archiven\n"
    "stehen, die größten zuerst: je Gruppe eine Zeile mit Anzahl, Name und Größe, dann\n"
    "eine Zeile je Fundort wie in der Ergebnisliste und eine Leerzeile. Dateien ohne\n"
    "gespeicherte Größe bleiben außen vor. Rückgabewert: 0 mit Funden, 1 ohne, 2 bei\n"
    "einem Fehler.\n"
    "\n"
    "  --min-groesse N       Nur Dateien ab N Bytes (auch mit K, M oder G)\n"
    "  --daten ORDNER        Dieser Archivordner statt des eingestellten\n";

constexpr const char* kExportUsage =
    "Aufruf: sorvinex-cli export [--format csv|efu] [--ja] [ARCHIV...] DATEI\n"
    "\n"
    "Schreibt alle Einträge der genannten Archive (ohne ARCHIV: aller Archive) in DATEI.\n"
    "CSV: UTF-8 mit Byte-Order-Mark, Spalten Archiv, Laufwerk, Pfad, Art, Größe (Bytes)\n"
    "und Geändert. EFU: die Dateiliste, die Desktop-Suchprogramme einlesen.\n"
    "\n"
    "  --format csv|efu      Das Format (Vorgabe: csv)\n"
    "  --ja                  Eine vorhandene DATEI ersetzen\n"
    "  --daten ORDNER        Dieser Archivordner statt des eingestellten\n";

constexpr const char* kBackupUsage =
    "Aufruf: sorvinex-cli sichern [--ja] DATEI\n"
    "\n"
    "Schreibt alle Archive des Archivordners in die Sicherungsdatei DATEI (.svbak).\n"
    "\n"
    "  --ja                  Eine vorhandene DATEI ersetzen\n"
    "  --daten ORDNER        Dieser Archivordner statt des eingestellten\n";

constexpr const char* kRestoreUsage =
    "Aufruf: sorvinex-cli wiederherstellen --ja DATEI\n"
    "\n"
    "Stellt die Archive aus der Sicherungsdatei DATEI im Archivordner wieder her;\n"
    "Archive gleichen Namens werden ersetzt. Ohne --ja wird nur gefragt.\n"
    "\n"
    "  --ja                  Die Frage nach der Wiederherstellung mit Ja beantworten\n"
    "  --daten ORDNER        Dieser Archivordner statt des eingestellten\n";

// Output that notices a closed pipe: then nothing more is written and nothing is said.
class Output {
public:
    // The spare 4096 bytes take the line that carries the buffer past the flush mark: with less
    // than 1 MiB held, a line of up to 4095 bytes plus its newline still fits without a new
    // allocation.
    explicit Output(std::FILE* f) : f_(f) { buffer_.reserve(kFlushAt + 4096); }
    // Commands rely on this to write what is still buffered when they return. A message that must
    // appear after the results needs an explicit flush first, because the destructor runs later
    // than the message.
    ~Output() { flush(); }

    void line(std::string_view text) {
        if (closed_)
            return;
        buffer_.append(text);
        buffer_.push_back('\n');
        if (buffer_.size() >= kFlushAt)
            flush();
    }
    // A short write marks the output as closed. The buffer is emptied in either case, so the rest
    // of a failed write is not tried again and cannot come out later in the wrong place.
    void flush() {
        if (!closed_ && !buffer_.empty() &&
            std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size())
            closed_ = true;
        buffer_.clear();
        // The stream has a buffer of its own, so fwrite can succeed although the reader is gone;
        // fflush is what brings the broken pipe to light. It also runs when buffer_ is empty,
        // after a direct write for example.
        if (!closed_ && std::fflush(f_) != 0)
            closed_ = true;
    }
    // Lines that end in "\n" already; a large run goes out without a copy.
    void lines(std::string_view text) {
        if (closed_)
            return;
        // Small runs are gathered with the others, because a write for each of them would cost
        // more than the copy.
        if (text.size() < kWriteDirectlyAt) {
            buffer_.append(text);
            if (buffer_.size() >= kFlushAt)
                flush();
            return;
        }
        // Lines buffered earlier have to go out before the large run, or the output would lose its
        // order. This flush may find the pipe closed, hence the second look at closed_ before
        // writing.
        flush();
        if (!closed_ && std::fwrite(text.data(), 1, text.size(), f_) != text.size())
            closed_ = true;
    }
    bool closed() const { return closed_; }

private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
    static constexpr std::size_t kWriteDirectlyAt = std::size_t{64} << 10;
    // Borrowed from the caller and not closed here.
    std::FILE* f_;
    std::string buffer_;
    bool closed_ = false;
};

// The text is passed as an argument and not as the format, so a percent sign in a file name is
// printed as it is.
void say(std::FILE* err, const std::string& text) {
    std::fprintf(err, "%s: %s\n", kProgram, text.c_str());
}

// The words of one subcommand: flags, options with a value, and the rest in order.
struct Parsed {
    std::vector<std::string> positional;
    // Holds the long name whichever spelling was typed, so "-w" is asked for as "--ganze-woerter".
    std::vector<std::string> flags;
    std::vector<std::pair<std::string, std::string>> values;
    // Empty when all words were understood. Parsing ends at the first error, but what was read
    // before it stays: "-h --foo" still shows the help since commands ask for it first, while
    // "--foo -h" reports the unknown option.
    std::string error;

    bool has(std::string_view flag) const {
        for (const std::string& f : flags)
            if (f == flag)
                return true;
        return false;
    }
    // Returns nullopt when the option was not given, which differs from an option given with an
    // empty value.
    std::optional<std::string> value(std::string_view name) const {
        std::optional<std::string> v;
        for (const auto& [k, val] : values)
            if (k == name)
                v = val;  // the last one counts
        return v;
    }
};

struct OptionRule {
    const char* shortName;  // may be nullptr
    const char* longName;
    bool takesValue;
};

// Sorts each word into positional words, flags or values by the rules of one command. "--typ=2",
// "--typ 2" and "-t 2" all end as the value "2" under "--typ". Short options are neither bundled
// nor joined to a value, so "-wv" and "-t=2" are unknown options.
Parsed parse(const std::vector<std::string>& words, const std::vector<OptionRule>& rules) {
    Parsed p;
    bool onlyPositional = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // An empty word and a lone "-" are too short to be options and count as positional, so a
        // command sees an empty search term and can refuse it with its own message.
        if (onlyPositional || w.size() < 2 || w[0] != '-') {
            p.positional.push_back(w);
            continue;
        }
        // Everything after the first "--" is positional, which makes it possible to search for a
        // term that begins with a dash.
        if (w == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = w;
        std::optional<std::string> inlineValue;
        if (w.rfind("--", 0) == 0) {
            // Only the first equals sign divides the word: "--kommentar=a=b" gives the value
            // "a=b". With nothing after the sign the value is empty but present, so the next word
            // is not consumed.
            if (const auto eq = w.find('='); eq != std::string::npos) {
                name = w.substr(0, eq);
                inlineValue = w.substr(eq + 1);
            }
        }
        const OptionRule* rule = nullptr;
        for (const OptionRule& s : rules)
            if ((s.shortName && name == s.shortName) || name == s.longName)
                rule = &s;
        if (!rule) {
            p.error = "Unbekannte Option: " + w;
            return p;
        }
        if (!rule->takesValue) {
            if (inlineValue) {
                p.error = std::string("Die Option ") + rule->longName + " nimmt keinen Wert.";
                return p;
            }
            p.flags.push_back(rule->longName);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= words.size()) {
                p.error = std::string("Die Option ") + rule->longName + " braucht einen Wert.";
                return p;
            }
            // The next word is taken whatever it looks like. In "--kommentar --nur-namen" the
            // second word becomes the comment and does not act as an option.
            inlineValue = words[++i];
        }
        p.values.emplace_back(rule->longName, *inlineValue);
    }
    return p;
}

// These two rules are part of the list of each command, which is why help and the folder option
// also work after the command word.
const OptionRule kHelp{"-h", "--help", false};
const OptionRule kData{nullptr, "--daten", true};

struct CatalogueFolder {
    std::string path;
    // The standard folder may not exist yet: the program makes it at its first start, and
    // a fresh install may be used from the terminal first.
    bool standard = false;
};

// The nearest choice wins: --daten after the command, then --daten before it, then the folder from
// the settings. Only the last way can set standard, so naming the standard folder explicitly makes
// its absence an error like that of any other named folder.
CatalogueFolder catalogueFolder(const Parsed& p, const std::optional<std::string>& globalData) {
    if (auto d = p.value("--daten"))
        return {*d};
    if (globalData)
        return {*globalData};
    CatalogueFolder folder{settledCatalogueFolder()};
    folder.standard = folder.path == standardCatalogueFolder();
    return folder;
}

// An empty path stands for the root, as it does for findCatalogueFiles. A path that cannot be
// examined counts as missing, because the error code is taken and not looked at.
bool folderExists(const std::string& folder) {
    std::error_code ec;
    return fs::is_directory(folder.empty() ? fs::path("/") : toPath(folder), ec);
}

// The group's index: its number 0-5 or its caption (ASCII letter case ignored).
std::optional<int> typeGroup(const std::string& text) {
    const std::vector<std::string> captions = fileTypeFilterCaptions();
    // One digit is read as a number and not compared with the captions, so a digit past the last
    // group is refused. Longer numbers such as "12" go on to the caption comparison.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
        const int n = text[0] - '0';
        if (n < static_cast<int>(captions.size()))
            return n;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < captions.size(); ++i)
        if (equalsIgnoreAsciiCase(captions[i], text))
            return static_cast<int>(i);
    return std::nullopt;
}

// A known value of zero is printed as "0"; only a missing value becomes the dash. The overload for
// strings treats an empty one as missing.
std::string knownOrDash(const std::optional<std::uint64_t>& v) {
    return v ? std::to_string(*v) : std::string("-");
}
std::string knownOrDash(const std::string& v) {
    return v.empty() ? std::string("-") : v;
}

// Each hit with the size and date of its entry, catalogue after catalogue.
int searchWithDetails(const std::string& folder, const SearchQuery& query,
                      const SearchControl& control, const ResultLineFilter& types, Output& o,
                      std::FILE* err) {
    // shown counts hits that passed the type filter and decides the exit code; skipped counts
    // catalogues whose search returned false and only leads to a message.
    std::size_t shown = 0, skipped = 0;
    std::string row;
    for (const std::string& catalogue : enumerateCatalogues(folder)) {
        if (control.cancelled() || o.closed())
            break;
        const bool read = searchCatalogueWithDetails(
            catalogue, query, control, [&](std::string_view hit, const EntryDetails& d) {
                // This callback returns nothing and so cannot end the reading of a catalogue. Once
                // the pipe is closed the remaining hits are dropped here, and the loop outside
                // stops before the next catalogue.
                if (o.closed() || !types.passes(hit))
                    return;
                ++shown;
                // The row string is reused for each hit, so its memory is kept instead of being
                // allocated again for every line.
                row.assign(hit);
                row += '\t';
                row += knownOrDash(d.bytes);
                row += '\t';
                row += d.modified ? utcTimeText(*d.modified) : std::string("-");
                o.line(row);
            });
        skipped += read ? 0 : 1;
    }
    // The hits found so far are flushed before the message; otherwise they would leave the buffer
    // only at the return and appear after it on a terminal.
    if (control.cancelled()) {
        o.flush();
        say(err, "Die Suche wurde abgebrochen!");
        return kExitStopped;
    }
    if (skipped > 0)
        say(err, searchEndedText(skipped));
    o.flush();
    return shown == 0 ? kExitNoHits : kExitHits;
}

// Checks the words first, then the group, then the folder, and starts searching only when all of
// them hold. Catalogues are then searched in order with a callback that filters and prints, or in
// searchWithDetails when size and date are wanted.
int search(const std::vector<std::string>& words, const std::optional<std::string>& globalData,
           std::FILE* out, std::FILE* err) {
    const Parsed p = parse(words, {kHelp,
                                   kData,
                                   {"-w", "--ganze-woerter", false},
                                   {"-v", "--verzeichnisse", false},
                                   {"-t", "--typ", true},
                                   {nullptr, "--anzahl", false},
                                   {nullptr, "--details", false}});
    if (p.has("--help")) {
        std::fputs(kSearchUsage, out);
        return kExitHits;
    }
    if (!p.error.empty()) {
        say(err, p.error);
        return kExitError;
    }
    if (p.positional.size() != 1) {
        say(err, p.positional.empty()
                     ? "Bitte einen Suchbegriff eingeben"
                     : "Bitte nur einen Suchbegriff angeben (in Anführungszeichen, "
                       "wenn er Leerzeichen enthält).");
        return kExitError;
    }
    const std::string& term = p.positional.front();
    if (term.empty()) {
        say(err, "Bitte einen Suchbegriff eingeben");
        return kExitError;
    }
    // Without --typ the filter is that of group 0, the first caption.
    int group = 0;
    if (auto t = p.value("--typ")) {
        const auto g = typeGroup(*t);
        if (!g) {
            say(err, "Unbekannte Dateigruppe: " + *t);
            return kExitError;
        }
        group = *g;
    }
    const CatalogueFolder where = catalogueFolder(p, globalData);
    const std::string& folder = where.path;
    if (!folderExists(folder)) {
        // A standard folder that does not exist yet means there is nothing to find, not that the
        // user erred, so the exit code is the one for no hits. With --anzahl a "0" is still
        // printed, so a script that reads the number gets one.
        if (where.standard) {
            say(err, "Keine Archive zum Durchsuchen vorhanden!");
            if (p.has("--anzahl"))
                Output(out).line("0");
            return kExitNoHits;
        }
        say(err, "Der Archivordner wurde nicht gefunden: " + folder);
        return kExitError;
    }

    const SearchQuery query(term, p.has("--ganze-woerter"));
    // Lives in this function because the control built from it is used until the search has ended;
    // the value itself does not change during the run.
    std::atomic<bool> folderOption{p.has("--verzeichnisse")};
    const SearchControl control{folderOption, stopFlag};
    const ResultLineFilter types(GetAktiverFilterWert(kFileTypeFilter, group));
    const bool countOnly = p.has("--anzahl");
    Output o(out);
    std::size_t shown = 0;
    // --anzahl outranks --details: when both are given, the search takes the ordinary path below
    // and prints just the number.
    if (p.has("--details") && !countOnly)
        return searchWithDetails(folder, query, control, types, o, err);
    // A count that needs no names keeps no result lines: a million hits cost no memory.
    ScanSettings settings;
    // The names may be left out only if the filter passes every line. With a filter that can
    // reject lines, a count still needs each name to decide whether the hit belongs to the group.
    settings.countOnly = countOnly && types.passesEveryLine();
    // Hits are written as each catalogue is done, so a pipe sees them early and a closed
    // one ends the search.
    const SearchSummary summary = searchCataloguesInOrder(
        enumerateCatalogues(folder), query, control,
        [&](const HitList& hits) {
            // Nothing has to be looked at line by line here, so the list's size is added and its
            // text goes out in whole runs. The returned value tells the search whether to go on,
            // and a closed pipe makes it false.
            if (types.passesEveryLine()) {
                shown += hits.size();
                if (!countOnly)
                    hits.forEachRun([&o](std::string_view run) { o.lines(run); });
                return !o.closed();
            }
            for (std::size_t i = 0; i < hits.size(); ++i) {
                if (!types.passes(hits[i]))
                    continue;
                ++shown;
                if (countOnly)
                    continue;
                o.line(hits[i]);
                if (o.closed())
                    return false;
            }
            return true;
        },
        0, settings);
    // A stopped search returns kExitStopped even if hits were already printed. With --anzahl no
    // number is printed then, since it would be that of an incomplete search.
    if (summary.cancelled) {
        o.flush();
        say(err, "Die Suche wurde abgebrochen!");
        return kExitStopped;
    }
    if (summary.skipped > 0)
        say(err, searchEndedText(summary.skipped));
    if (countOnly)
        o.line(std::to_string(shown));
    o.flush();
    // The exit code follows the filtered count, so hits that all belong to other file groups end
    // as no hits.
    return shown == 0 ? kExitNoHits : kExitHits;
}

// Where the medium of a catalogue is now: its stored root while that is on the medium, else
// the place where the medium (or, for a catalogue that knows only its label, a medium with
// its label) holds the folder; several separated by tabs.
std::string currentPlaceText(const std::string& catalogue,
                             const std::vector<platform::VolumeIdentity>& volumes) {
    constexpr const char* kNotAvailable = "nicht verfügbar";
    const StoredMedium stored = readStoredMedium(catalogue);
    // Without a stored root there is no folder to look for on any medium.
    if (stored.root.empty())
        return kNotAvailable;
    // The existing-folder test and the volume lookup are handed in as functions, so the search for
    // the place asks the file system through them.
    const MediumPlace place =
        findMediumPlace(stored, volumes, folderExists, platform::volumeOfPath);
    // The stored root is tested once more before it is printed, so a row does not name a folder
    // that is not there now.
    if (place.kind == MediumPlace::Kind::Stored)
        return folderExists(stored.root) ? stored.root : kNotAvailable;
    if (place.roots.empty())
        return kNotAvailable;
    std::string text;
    for (const std::string& root : place.roots)
        text += (text.empty() ? "" : "\t") + root;
    return text;
}

// Entries, files, bytes, the medium's size, free space and id, and when it was read, each
// "-" when the catalogue does not tell.
std::string catalogueDetailsText(const std::string& catalogue) {
    const std::optional<CatalogueSummary> s = summarizeCatalogue(catalogue);
    // Seven dashes for seven columns: an unreadable catalogue must keep the column count of the
    // others, or a place that follows would move to another column.
    if (!s)
        return "-\t-\t-\t-\t-\t-\t-";
    // A catalogue without data on its medium gets a default MediumInfo, so the four columns for
    // size, free space, id and reading time are filled in the same way.
    const MediumInfo m = s->medium.value_or(MediumInfo{});
    return std::to_string(s->entries) + "\t" + std::to_string(s->files) + "\t" +
           knownOrDash(s->bytes) + "\t" + knownOrDash(m.size) + "\t" + knownOrDash(m.free) + "\t" +
           knownOrDash(m.id) + "\t" + knownOrDash(m.read);
}

// Prints one row per catalogue file, with the columns always in the order name, date, details,
// place. An existing folder without catalogues prints nothing and still returns kExitHits; only a
// missing standard folder gives kExitNoHits.
int list(const std::vector<std::string>& words, const std::optional<std::string>& globalData,
         std::FILE* out, std::FILE* err) {
    const Parsed p =
        parse(words, {kHelp, kData, {nullptr, "--ort", false}, {nullptr, "--details", false}});
    if (p.has("--help")) {
        std::fputs(kListUsage, out);
        return kExitHits;
    }
    if (!p.error.empty() || !p.positional.empty()) {
        say(err, !p.error.empty() ? p.error : "Unerwartetes Argument: " + p.positional.front());
        return kExitError;
    }
    const CatalogueFolder where = catalogueFolder(p, globalData);
    const std::string& folder = where.path;
    if (!folderExists(folder)) {
        if (where.standard) {
            say(err, "Keine Archive vorhanden!");
            return kExitNoHits;
        }
        say(err, "Der Archivordner wurde nicht gefunden: " + folder);
        return kExitError;
    }
    const bool places = p.has("--ort");
    // The mounted volumes are asked for once and shared by all rows. Without --ort they are not
    // asked for at all, as nothing would use them.
    const std::vector<platform::VolumeIdentity> volumes =
        places ? platform::mountedVolumes() : std::vector<platform::VolumeIdentity>();
    Output o(out);
    for (const CatalogueFileEntry& e : findCatalogueFiles(folder)) {
        // The tab after the name is written even if the file's date could not be read, which
        // leaves an empty column and keeps the later ones in place.
        std::string row =
            e.name + "\t" + (e.modified ? catalogueDateText(*e.modified) : std::string());
        if (p.has("--details"))
            row += "\t" + catalogueDetailsText(e.path);
        // The place comes last because it may itself hold several roots separated by tabs; in
        // front of other columns it would shift them.
        if (places)
            row += "\t" + currentPlaceText(e.path, volumes);
        o.line(row);
        if (o.closed())
            break;
    }
    return kExitHits;
}

// Progress of the walk on a terminal: the folder being read, at most ten times a second.
class CliWalkObserver final : public WalkObserver {
public:
    // Whether err is a terminal is settled once. When it is redirected, nothing is drawn, so no
    // control sequences end up in a log file.
    explicit CliWalkObserver(std::FILE* err) : err_(err), tty_(SORVINEX_ISATTY(err) != 0) {}
    // Takes the progress line away when the observer goes out of scope, which lets the caller
    // print its messages on a clean line.
    ~CliWalkObserver() override { clear(); }

    // Relaxed order is enough, as the flag stands alone and no other data is handed over with it.
    bool stopRequested() override { return stopFlag.load(std::memory_order_relaxed); }
    void enteringFolder(const std::string& relativePath) override {
        if (!tty_)
            return;
        const auto now = std::chrono::steady_clock::now();
        // shown_ lets the first folder through at once, when last_ holds no real time yet. After
        // that, folders entered within 100 ms of the last drawn one are passed over, so a fast
        // walk is not slowed by terminal output.
        if (shown_ && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        shown_ = true;
        // The carriage return and the erase sequence redraw a single terminal line. A text that
        // wraps would leave its upper part behind, so the path is shortened first. No newline is
        // written, hence the explicit fflush.
        std::fprintf(err_, "\r\x1b[K%s", KuerzePfad(relativePath, 70).c_str());
        std::fflush(err_);
    }
    void stoppedBeforeFolder() override {}

    void clear() {
        if (tty_ && shown_) {
            std::fputs("\r\x1b[K", err_);
            std::fflush(err_);
            shown_ = false;
        }
    }

private:
    std::FILE* err_;
    bool tty_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// Does every check that can fail early before the walk begins: words, source folder, name and
// comment, catalogue folder, existing target. The walk itself may take long and reports its end
// through the outcome.
int readIn(const std::vector<std::string>& words, const std::optional<std::string>& globalData,
           std::FILE* out, std::FILE* err) {
    const Parsed p = parse(words, {kHelp,
                                   kData,
                                   {nullptr, "--kommentar", true},
                                   {nullptr, "--ueberschreiben", false},
                                   {nullptr, "--nur-namen", false}});
    if (p.has("--help")) {
        std::fputs(kReadUsage, out);
        return kExitHits;
    }
    if (!p.error.empty()) {
        say(err, p.error);
        return kExitError;
    }
    if (p.positional.size() != 2) {
        say(err, "Bitte den Ordner und einen Namen für das Archiv angeben.");
        return kExitError;
    }
    std::error_code ec;
    // A relative folder such as "." is made absolute, so the path given to the walk does not
    // depend on the directory the command was started from.
    const fs::path source = fs::absolute(toPath(p.positional[0]), ec);
    if (ec || !fs::is_directory(source, ec)) {
        say(err, "Der Ordner wurde nicht gefunden: " + p.positional[0]);
        return kExitError;
    }
    const CatalogueFolder where = catalogueFolder(p, globalData);
    const std::string& folder = where.path;
    // Planned before any folder is created, so a refused name or comment leaves the disk
    // untouched.
    const ReadInPlan plan =
        planReadIn(folder, p.positional[1], p.value("--kommentar").value_or(std::string()));
    if (plan.problem != ReadInProblem::None) {
        say(err, readInProblemText(plan.problem, kTerminalLineBreak));
        return kExitError;
    }
    // Only the standard folder is created on demand; a folder the user named must exist, since a
    // mistyped path should not turn into a new folder. A failure to create it is reported by the
    // test that follows.
    if (where.standard)
        fs::create_directories(toPath(folder), ec);
    if (!folderExists(folder)) {
        say(err, "Der Archivordner wurde nicht gefunden: " + folder);
        return kExitError;
    }
    if (fs::exists(toPath(plan.target), ec) && !p.has("--ueberschreiben")) {
        say(err, "Der Archivname ist schon vorhanden! Zum Überschreiben --ueberschreiben angeben.");
        return kExitError;
    }

    WalkOutcome outcome;
    {
        // The observer lives in its own block so that its destructor clears the progress line
        // before the result is printed.
        CliWalkObserver observer(err);
        WalkRequest request{withTrailingDelimiter(fromPath(source)), plan.target, plan.comment};
        // --nur-namen can only switch the details off. If the settings already leave them out, the
        // command has no option to switch them on.
        request.details = settledSaveDetails() && !p.has("--nur-namen");
        outcome = writeCatalogue(request, observer);
    }
    switch (outcome.result) {
        case WalkResult::Complete: {
            Output o(out);
            o.line("Die Verzeichnisliste wurde erfolgreich gespeichert.");
            // An empty sentence means there is nothing to add. If there is one, it is an extra
            // line of the result and the exit code remains that of success.
            if (const std::string more = notEnteredSentence(outcome); !more.empty())
                o.line(more);
            return kExitHits;
        }
        case WalkResult::Stopped:
            say(err, "Das Speichern wurde abgebrochen!");
            return kExitStopped;
        case WalkResult::Unreadable:
            say(err, "Der Ordner kann nicht gelesen werden: " + p.positional[0]);
            return kExitError;
        // Leaves the switch for the general failure message below it.
        case WalkResult::Failed:
            break;
    }
    say(err, catalogueCreateFailedText(outcome.error, kTerminalLineBreak));
    return kExitError;
}

// Refuses to start without catalogues or over an existing file, then lets writeCombinedBackup do
// the work and reports from what it returns. Unlike searching and listing, a missing standard
// folder is an error here, because no backup comes of it.
int backup(const std::vector<std::string>& words, const std::optional<std::string>& globalData,
           std::FILE* out, std::FILE* err) {
    const Parsed p = parse(words, {kHelp, kData, {nullptr, "--ja", false}});
    if (p.has("--help")) {
        std::fputs(kBackupUsage, out);
        return kExitHits;
    }
    if (!p.error.empty() || p.positional.size() != 1) {
        say(err, !p.error.empty() ? p.error : "Bitte genau eine Sicherungsdatei angeben.");
        return kExitError;
    }
    const std::string& file = p.positional.front();
    const std::string folder = catalogueFolder(p, globalData).path;
    if (!folderExists(folder)) {
        say(err, "Der Archivordner wurde nicht gefunden: " + folder);
        return kExitError;
    }
    // An empty folder may be a mount point whose medium is gone: no backup claims to hold it.
    if (findCatalogueFiles(folder).empty()) {
        say(err,
            "Keine Archive vorhanden! Im Datenverzeichnis befinden sich keine Archive zum "
            "sichern! Es wurde keine Sicherung erstellt.");
        return kExitError;
    }
    std::error_code ec;
    if (fs::exists(toPath(file), ec) && !p.has("--ja")) {
        say(err, "Die Datei " + file + " ist schon vorhanden! Zum Ersetzen --ja angeben.");
        return kExitError;
    }
    const BackupReport report = writeCombinedBackup(folder, file);
    // Entries that are not regular files are named on err whether or not the backup succeeded, and
    // they alone do not change the exit code.
    for (const std::string& name : report.notRegular)
        say(err, "Keine Datei, nicht gesichert: " + displayName(name));
    if (!report.ok) {
        say(err, report.problem);
        return kExitError;
    }
    Output o(out);
    o.line("Die Sicherung wurde erstellt: " + file + " (" + std::to_string(report.written.size()) +
           (report.written.size() == 1 ? " Archiv)" : " Archive)"));
    return kExitHits;
}

// Checks the backup file, then the folder, then the consent, so the question is shown only when a
// restore could begin. Without --ja it ends with kExitError and nothing has been written.
int restore(const std::vector<std::string>& words, const std::optional<std::string>& globalData,
            std::FILE* out, std::FILE* err) {
    const Parsed p = parse(words, {kHelp, kData, {nullptr, "--ja", false}});
    if (p.has("--help")) {
        std::fputs(kRestoreUsage, out);
        return kExitHits;
    }
    if (!p.error.empty() || p.positional.size() != 1) {
        say(err, !p.error.empty() ? p.error : "Bitte genau eine Sicherungsdatei angeben.");
        return kExitError;
    }
    const std::string& file = p.positional.front();
    std::error_code ec;
    if (!fs::is_regular_file(toPath(file), ec)) {
        say(err, "Die angegebene Datei existiert nicht.");
        return kExitError;
    }
    const std::string folder = catalogueFolder(p, globalData).path;
    if (!folderExists(folder)) {
        say(err, "Der Archivordner wurde nicht gefunden: " + folder);
        return kExitError;
    }
    // The question of the program; only --ja answers it, nothing is read from a terminal.
    if (!p.has("--ja")) {
        std::string question = restorePromptText(file);
        // The prompt may hold Windows line ends, which are turned into plain ones for the
        // terminal. Each turn shortens the text by one character, so the loop ends.
        for (std::size_t at; (at = question.find("\r\n")) != std::string::npos;)
            question.replace(at, 2, "\n");
        say(err, question + "\nZum Wiederherstellen --ja angeben.");
        return kExitError;
    }
    const RestoreReport report = restoreCombinedBackup(file, folder);
    // Names that were left out are reported before the outcome is judged, so they are also seen
    // when the restore as a whole failed.
    for (const std::string& name : report.skipped)
        say(err, "Nicht wiederhergestellt: „" + name + "“");
    if (report.outcome != RestoreReport::Outcome::Completed) {
        say(err, report.problem);
        return kExitError;
    }
    Output o(out);
    o.line("Die Sicherung wurde wiederhergestellt (" + std::to_string(report.restored.size()) +
           (report.restored.size() == 1 ? " Archiv)." : " Archive)."));
    return kExitHits;
}

}  // namespace

// Does nothing but one store to a lock-free atomic, so it may be called from a signal handler. The
// running command notices the flag at its next poll and winds up by itself.
void requestStop() noexcept {
    stopFlag.store(true, std::memory_order_relaxed);
}

// "1500", "64K", "2M", "1G" (units of 1024); nullopt for anything else.
std::optional<std::uint64_t> byteCount(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    std::uint64_t unit = 1;
    std::string digits = text;
    switch (digits.back()) {
        case 'k':
        case 'K':
            unit = 1ull << 10;
            break;
        case 'm':
        case 'M':
            unit = 1ull << 20;
            break;
        case 'g':
        case 'G':
            unit = 1ull << 30;
            break;
        default:
            break;
    }
    // A unit other than 1 means that the last character was a suffix, which must go before the
    // digits are tested: "64K" becomes "64" with the unit 1024 and results in 65536.
    if (unit != 1)
        digits.pop_back();
    // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so stoull cannot
    // throw. Testing for digits also refuses signs and blanks that stoull would accept, and a lone
    // "K" fails as empty.
    if (digits.empty() || digits.size() > 19 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::uint64_t n = std::stoull(digits);
    // Dividing instead of multiplying finds the overflow before it happens: for G the limit is
    // 17179869183, so "17179869184G", exactly 2^64 bytes, is refused.
    if (n > UINT64_MAX / unit)
        return std::nullopt;
    return n * unit;
}

// The catalogue folder of a command that reads catalogues; nullopt (and said why) when it
// does not exist.
std::optional<std::string> existingFolder(const Parsed& p,
                                          const std::optional<std::string>& globalData,
                                          std::FILE* err) {
    const std::string folder = catalogueFolder(p, globalData).path;
    if (folderExists(folder))
        return folder;
    say(err, "Der Archivordner wurde nicht gefunden: " + folder);
    return std::nullopt;
}

// Leaves finding and formatting to findDuplicates and duplicateLines; only the smallest size, the
// folder and the stop flag are handled here. Without --min-groesse the limit is 0, which holds
// back no file for its size.
int duplicates(const std::vector<std::string>& words, const std::optional<std::string>& globalData,
               std::FILE* out, std::FILE* err) {
    const Parsed p = parse(words, {kHelp, kData, {nullptr, "--min-groesse", true}});
    if (p.has("--help")) {
        std::fputs(kDuplicatesUsage, out);
        return kExitHits;
    }
    if (!p.error.empty() || !p.positional.empty()) {
        say(err, !p.error.empty() ? p.error : "Unerwartetes Argument: " + p.positional.front());
        return kExitError;
    }
    std::uint64_t minBytes = 0;
    if (const auto v = p.value("--min-groesse")) {
        const auto n = byteCount(*v);
        if (!n) {
            say(err, "Keine Größe in Bytes: " + *v);
            return kExitError;
        }
        minBytes = *n;
    }
    const auto folder = existingFolder(p, globalData, err);
    if (!folder)
        return kExitError;
    // The callback is how the scan learns of a stop: it returns true as long as the work may go
    // on. The number it is passed is not needed.
    const DuplicateReport report = findDuplicates(cataloguesIn(*folder), minBytes, [](int) {
        return !stopFlag.load(std::memory_order_relaxed);
    });
    for (const std::string& path : report.unreadable)
        say(err, "Nicht ganz lesbar: " + path);
    if (report.cancelled) {
        say(err, "Abgebrochen.");
        return kExitError;
    }
    Output o(out);
    for (const std::string& line : duplicateLines(report)) {
        o.line(line);
        if (o.closed())
            break;
    }
    return report.groups.empty() ? kExitNoHits : kExitHits;
}

// The last positional word is the target file and those before it are catalogue names: "export A B
// liste.csv" writes A and B to liste.csv. A single word is therefore always the target, even if a
// catalogue has that name.
int exportCommand(const std::vector<std::string>& words,
                  const std::optional<std::string>& globalData, std::FILE* out, std::FILE* err) {
    const Parsed p =
        parse(words, {kHelp, kData, {nullptr, "--format", true}, {nullptr, "--ja", false}});
    if (p.has("--help")) {
        std::fputs(kExportUsage, out);
        return kExitHits;
    }
    if (!p.error.empty() || p.positional.empty()) {
        say(err, !p.error.empty() ? p.error : "Bitte die Zieldatei angeben.");
        return kExitError;
    }
    ExportFormat format = ExportFormat::Csv;
    if (const auto f = p.value("--format")) {
        if (equalsIgnoreAsciiCase(*f, "efu"))
            format = ExportFormat::Efu;
        else if (!equalsIgnoreAsciiCase(*f, "csv")) {
            say(err, "Unbekanntes Format: " + *f + " (csv oder efu)");
            return kExitError;
        }
    }
    const auto folder = existingFolder(p, globalData, err);
    if (!folder)
        return kExitError;
    const std::string& file = p.positional.back();
    std::vector<NamedCatalogue> all = cataloguesIn(*folder), chosen;
    // The bound i + 1 leaves out the last word, the target. One unknown name ends the command
    // before anything is written, so no export lacks a catalogue that was asked for.
    for (std::size_t i = 0; i + 1 < p.positional.size(); ++i) {
        const std::string& name = p.positional[i];
        // Names must match exactly, including letter case.
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const NamedCatalogue& c) { return c.name == name; });
        if (it == all.end()) {
            say(err, "Kein Archiv dieses Namens: " + name);
            return kExitError;
        }
        // Copied, so the full list stays intact for the names that follow. The catalogues are
        // exported in the order typed, and a name given twice is chosen twice.
        chosen.push_back(*it);
    }
    // No names were given, so the whole list is handed over; it is not used again afterwards.
    if (p.positional.size() == 1)
        chosen = std::move(all);
    std::error_code ec;
    if (fs::exists(toPath(file), ec) && !p.has("--ja")) {
        say(err, "Die Datei " + file + " ist schon vorhanden! Zum Ersetzen --ja angeben.");
        return kExitError;
    }
    const ExportReport report = exportCatalogues(
        chosen, file, format, [](int) { return !stopFlag.load(std::memory_order_relaxed); });
    for (const std::string& path : report.unreadable)
        say(err, "Nicht ganz lesbar: " + path);
    // Tested before ok, so that a stop gets its own message and is not reported as a write
    // failure.
    if (report.cancelled) {
        say(err, "Abgebrochen; die Datei wurde nicht geschrieben.");
        return kExitError;
    }
    if (!report.ok) {
        say(err, "Die Datei " + file + " konnte nicht geschrieben werden: " + report.error);
        return kExitError;
    }
    Output o(out);
    o.line("Exportiert: " + file + " (" + std::to_string(report.rows) +
           (report.rows == 1 ? " Eintrag)" : " Einträge)"));
    return kExitHits;
}

// Reads options only up to the first other word, which is the command; everything after it belongs
// to that command. Help and version answer at once, without looking at the words behind them.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    std::optional<std::string> globalData;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, out);
            return kExitHits;
        }
        if (a == "--version") {
            std::fprintf(out, "%s %s\n", kProgram, programVersion().c_str());
            return kExitHits;
        }
        if (a == "--daten" && i + 1 < args.size()) {
            globalData = args[++i];
            continue;
        }
        if (a.rfind("--daten=", 0) == 0) {
            // Eight is the length of "--daten=". If the option is repeated before the command, the
            // last folder counts.
            globalData = a.substr(8);
            continue;
        }
        break;
    }
    // No command is an error, so the usage goes to err here, while a requested help goes to out.
    if (i >= args.size()) {
        std::fputs(kUsage, err);
        return kExitError;
    }
    const std::string& command = args[i];
    const std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                        args.end());
    using Command = int (*)(const std::vector<std::string>&, const std::optional<std::string>&,
                            std::FILE*, std::FILE*);
    // German like the messages; the English words stay for scripts written for them.
    static const struct {
        const char* german;
        const char* english;
        // All commands share this signature, so a new one needs a function of this form, a row in
        // the table and a line in the general usage text.
        Command run;
    } commands[] = {{"suchen", "search", search},
                    {"liste", "list", list},
                    {"einlesen", "read", readIn},
                    {"sichern", "backup", backup},
                    {"wiederherstellen", "restore", restore},
                    {"doppelte", "duplicates", duplicates},
                    {"export", "export", exportCommand}};
    // The command word must match one of the two names exactly, letter case included. The
    // function's result is passed on unchanged as the exit code.
    for (const auto& c : commands)
        if (command == c.german || command == c.english)
            return c.run(rest, globalData, out, err);
    say(err, "Unbekannter Befehl: " + command + " (sorvinex-cli --help zeigt die Befehle)");
    return kExitError;
}

}  // namespace sorvinex::cli
