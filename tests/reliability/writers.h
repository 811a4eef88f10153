/*
 * Drives the program's own save, backup, restore and read-in routines through one common call, so
 * that a parameterised test can treat them alike. Each entry of the table prepares its input for
 * the wanted version, runs the routine and turns the outcome into a string. The input comes from
 * the source trees, which makeSourceTrees must have built first; catalogues and backups derived
 * from them are kept beside them, outside the store under test. Several entries set global program
 * options and leave them set, so the tests call resetOptionsToProgramStart afterwards.
 */
#pragma once
// The program's file writers, each able to write one of two versions of its file into a
// store folder (catalogue and configuration folder at once). The kill and full-disk tests
// run them against each other's failures.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/backup/auto_backup.h"
#include "core/backup/backup_container.h"
#include "core/backup/backup_restore.h"
#include "core/catalogue/catalogue_format.h"
#include "core/catalogue/catalogue_refresh.h"
#include "core/catalogue/folder_walk.h"
#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/config/search_history.h"
#include "core/util/fs_path.h"
#include "platform/user_folders.h"
#include "support/fake_options_host.h"
#include "support/scripted_dialogs.h"

namespace sorvinex::test {

struct WriterFixture {
    std::filesystem::path sources;  // source trees "v0" and "v1" of the read-in
    std::filesystem::path store;    // catalogue and configuration folder

    std::string storeFile(const std::string& name) const { return fromPath(store / name); }
};

// Writes version 0 or 1; the error the program reports, empty when the write completed.
struct Writer {
    // Also becomes the name of the test instance, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    // Compared with the names found in the store, so it must be exactly the name the routine
    // writes.
    const char* target;  // file name inside the store
    // Called again and again over an existing file. One version must give the same bytes each
    // time, and the two versions different ones, because the tests compare whole files.
    std::function<std::string(const WriterFixture&, int version)> write;
    // Other files the writer keeps beside its target, each a whole earlier copy of it.
    std::function<bool(const std::string& name)> copies = nullptr;
};

// GoogleTest finds this by its name and signature and prints the writer's name instead of the raw
// bytes of the struct.
inline void PrintTo(const Writer& w, std::ostream* os) {
    *os << w.name;
}

// A missing file gives an empty string, just as an empty file does.
inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Two trees of different size, so that a cut-short or mixed catalogue cannot pass as one.
inline void makeSourceTrees(const std::filesystem::path& sources) {
    for (int v = 0; v < 2; ++v) {
        const auto root = sources / ("v" + std::to_string(v));
        // Version 0 has 4 folders of 40 files (160), version 1 has 5 folders of 55 (275). The
        // files are empty; only their names and number matter.
        for (int d = 0; d < 4 + v; ++d) {
            const auto folder = root / ("Ordner mit Namen " + std::to_string(d));
            std::filesystem::create_directories(folder);
            for (int f = 0; f < 40 + 15 * v; ++f)
                std::ofstream(folder / ("Datei " + std::to_string(f) + " des Ordners.txt"));
        }
    }
}

namespace writers_detail {

class QuietWalk : public WalkObserver {
public:
    bool stopRequested() override { return false; }
    void enteringFolder(const std::string&) override {}
    void stoppedBeforeFolder() override {}
};

class QuietRefresh : public WalkHost {
public:
    void setStatusText(int, const std::string&) override {}
    void processEvents() override {}
};

// The program's writers report through an error dialog ("Fehler" or "Fehler!").
inline std::string reportedError(const ScriptedDialogs& dlg) {
    // The first matching dialog counts. One without text yields its headline, so that an error
    // never looks like the empty string of a success.
    for (const auto& c : dlg.calls)
        if (c.headline.rfind("Fehler", 0) == 0)
            return c.text.empty() ? c.headline : c.text;
    return {};
}

inline std::string treeOf(const WriterFixture& fx, int v) {
    return fromPath(fx.sources / ("v" + std::to_string(v))) + platform::kPathDelim;
}

// Anything but Complete is an error. The suffix keeps the result non-empty even if the walk gave
// no error text.
inline std::string readIn(const std::string& tree, const std::string& target,
                          const std::string& comment) {
    QuietWalk quiet;
    const WalkOutcome out = writeCatalogue(WalkRequest{tree, target, comment}, quiet);
    return out.result == WalkResult::Complete ? std::string{} : out.error + " (walk not complete)";
}

// A catalogue folder outside the store per version, made on first use: the catalogue of
// tree v and, unless `single`, a second one.
inline std::string catalogueFolder(const WriterFixture& fx, int v, bool single) {
    const auto folder = fx.sources / ((single ? "einzeln " : "kataloge ") + std::to_string(v));
    // Later calls reuse the folder, so each version always gets the same input. The tests write
    // both versions undisturbed before they fill the disk or kill a child, so this is built by
    // then.
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
        readIn(treeOf(fx, v), fromPath(folder / "Archiv.sorvx"), "Fassung " + std::to_string(v));
        if (!single)
            readIn(treeOf(fx, 1 - v), fromPath(folder / "Notizen.sorvx"), "Notizen");
    }
    return fromPath(folder);
}

// A backup file outside the store holding only the catalogue of tree v.
inline std::string backupOf(const WriterFixture& fx, int v) {
    const auto file = fx.sources / ("sicherung " + std::to_string(v) + kBackupExtension);
    if (!std::filesystem::exists(file))
        writeCombinedBackup(catalogueFolder(fx, v, true), fromPath(file));
    return fromPath(file);
}

// Gives the minute in the AutoBackup target name, 2026-12-14_03-04. With a running clock each
// write could go to a different file.
inline platform::LocalTime fixedClock() {
    return {2026, 12, 14, 3, 4, 5};
}

// With these two settings the options and history files land in the store, where the tests look
// for them.
inline void portableConfigIn(const WriterFixture& fx) {
    OptInstalled = false;
    setProgramFolder(fromPath(fx.store));
}

}  // namespace writers_detail

inline const std::vector<Writer>& allWriters() {
    using namespace writers_detail;
    static const std::vector<Writer> writers = {
        {"ReadIn", "Archiv.sorvx",
         [](const WriterFixture& fx, int v) {
             return readIn(treeOf(fx, v), fx.storeFile("Archiv.sorvx"),
                           "Fassung " + std::to_string(v));
         }},
        // The catalogue walked again from the other tree, header and comment kept.
        {"Refresh", "Archiv.sorvx",
         [](const WriterFixture& fx, int v) {
             const std::string file = fx.storeFile("Archiv.sorvx");
             // A refresh needs a catalogue to start from, so the first call makes one from tree 0,
             // whichever version is asked for.
             if (!std::filesystem::exists(fx.store / "Archiv.sorvx"))
                 readIn(treeOf(fx, 0), file, "Kommentar");
             ScriptedDialogs dlg;
             RefreshState state;
             std::string root;
             // Fills the state that ReadAllData continues with, so it has to come first. The root
             // it returns is not used, as the walk goes to tree v instead.
             if (!refresh::GetDriveInfo(state, file, true, root))
                 return reportedError(dlg) + " (header not read)";
             QuietRefresh host;
             RefreshOptions options;
             // Answers with the drive name already in the catalogue, so the result does not depend
             // on the volume the test runs on.
             options.volumeLabel = [&](const std::string&) { return state.DriveName; };
             const RefreshResult r = refresh::ReadAllData(state, treeOf(fx, v), host, options);
             return r == RefreshResult::Refreshed ? std::string{}
                                                  : reportedError(dlg) + " (not refreshed)";
         }},
        {"Comment", "Archiv.sorvx",
         [](const WriterFixture& fx, int v) {
             const std::string file = fx.storeFile("Archiv.sorvx");
             if (!std::filesystem::exists(fx.store / "Archiv.sorvx"))
                 readIn(treeOf(fx, 0), file, "Kommentar");
             std::string why;
             // 3000 characters against 4, so the two versions differ clearly in size although the
             // catalogue is otherwise the same.
             return writeDialogComment(file, v ? std::string(3000, 'k') : "kurz", &why)
                        ? std::string{}
                        : why + " (comment not written)";
         }},
        {"Restore", "Archiv.sorvx",
         [](const WriterFixture& fx, int v) {
             const std::string backup = backupOf(fx, v);
             ScriptedDialogs dlg;
             // The backup is prepared before this line; from here on the store is the catalogue
             // folder that the restore writes to. Success is judged only by the absence of an
             // error dialog.
             OptPfadDatenbank = fromPath(fx.store);
             StartRestore(backup);
             return reportedError(dlg);
         }},
        {"ManualBackup", "Sicherung.svbak",
         [](const WriterFixture& fx, int v) {
             OptPfadDatenbank = catalogueFolder(fx, v, false);
             ScriptedDialogs dlg;
             return CreateCombinedBackup(fx.storeFile("Sicherung.svbak"), false)
                        ? std::string{}
                        : reportedError(dlg) + " (no backup)";
         }},
        {"AutoBackup", "Sorvinex-AutoBackup - 2026-12-14_03-04.svbak",
         [](const WriterFixture& fx, int v) {
             OptPfadDatenbank = catalogueFolder(fx, v, false);
             OptAutoBackup = true;
             OptAutoBackupPath = fromPath(fx.store);
             OptMaxBackups = 5;
             setBackupClock(&fixedClock);
             ScriptedDialogs dlg;
             const AutoBackupOutcome r = PerformAutoBackup();
             setBackupClock(nullptr);
             return r == AutoBackupOutcome::Written ? std::string{}
                                                    : reportedError(dlg) + " (no backup)";
         }},
        {"Options", OPTIONS_FILE,
         [](const WriterFixture& fx, int v) {
             ScriptedDialogs dlg;
             portableConfigIn(fx);
             AllowOptionsSave = true;
             // 300 times 'a' or 700 times 'b': the versions differ in length and content, so a
             // mixture matches neither.
             OptPfadDatenbank = std::string(v ? 700 : 300, v ? 'b' : 'a');
             OptMaxBackups = 3 + v;
             OptManualBackupPath = "/sicherung/" + std::to_string(v);
             SaveOptions();
             return reportedError(dlg);
         },
         [](const std::string& name) {
             // "options.bak" has 11 characters, so exactly one digit from 1 to 9 may follow:
             // options.bak3 matches, options.bak and options.bak10 do not.
             return name.size() == 12 && name.rfind("options.bak", 0) == 0 && name[11] >= '1' &&
                    name[11] <= '9';
         }},
        {"History", HISTORY_FILE,
         [](const WriterFixture& fx, int v) {
             ScriptedDialogs dlg;
             FakeOptionsHost host;
             // 10 entries for version 0 and 6 for version 1, both within the limit of 10 set
             // below.
             for (int i = 0; i < 10 - 4 * v; ++i)
                 host.history.push_back("Suche " + std::to_string(i) + std::string(80, 'x'));
             portableConfigIn(fx);
             OptSuchhistorySpeichern = true;
             OptMaxHistoryEntries = 10;
             setOptionsHost(&host);
             SaveSearchHistory();
             // The host is a local object, so the global pointer must be cleared before it goes
             // out of scope.
             setOptionsHost(nullptr);
             return reportedError(dlg);
         }},
        {"Ini", "liste.ini",
         [](const WriterFixture& fx, int v) {
             IniFile ini(fx.storeFile("liste.ini"));
             // Version 1 writes 110 entries and version 0 only 60. Without erasing first,
             // Eintrag60 to Eintrag109 read from an earlier file would survive a change back to
             // version 0.
             ini.eraseSection("Liste");
             for (int i = 0; i < 60 + 50 * v; ++i)
                 ini.writeString("Liste", "Eintrag" + std::to_string(i),
                                 std::string(20 + v, static_cast<char>('a' + i % 26)));
             std::string why;
             return ini.save(&why) ? std::string{} : why + " (not saved)";
         }},
    };
    return writers;
}

}  // namespace sorvinex::test
