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

#include "core/catalogue/folder_walk.h"
#include "core/config/ini_file.h"
#include "core/config/sl_options.h"
#include "core/util/fs_path.h"
#include "platform/user_folders.h"
#include "support/scripted_dialogs.h"

namespace sorvinex::test {

struct WriterFixture {
    std::filesystem::path sources;  // source trees "v0" and "v1" of the read-in
    std::filesystem::path store;    // catalogue and configuration folder

    std::string storeFile(const std::string& name) const { return fromPath(store / name); }
};

// Writes version 0 or 1; the error the program reports, empty when the write completed.
struct Writer {
    const char* name;
    const char* target;  // file name inside the store
    std::function<std::string(const WriterFixture&, int version)> write;
};

inline void PrintTo(const Writer& w, std::ostream* os) {
    *os << w.name;
}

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

class HistoryHost : public OptionsHost {
public:
    std::vector<std::string> items;
    bool searchFoldersChecked() const override { return false; }
    std::optional<OptionsWindowValues> optionsWindowValues() const override { return std::nullopt; }
    int mainWindowLeft() const override { return 10; }
    int mainWindowTop() const override { return 20; }
    std::vector<std::string> searchHistoryItems() const override { return items; }
    void setSearchHistoryItems(const std::vector<std::string>& i) override { items = i; }
    void setSearchHistoryDropDownCount(int) override {}
    void setClearSearchHistoryEnabled(bool) override {}
    void showManualBackupPath(const std::string&) override {}
    void terminateApplication() override {}
};

// The options store's writers report through the error dialog.
inline std::string reportedError(const ScriptedDialogs& dlg) {
    for (const auto& c : dlg.calls)
        if (c.kind == "startDialog" && c.headline == "Fehler!")
            return c.text;
    return {};
}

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
             QuietWalk quiet;
             const std::string tree =
                 fromPath(fx.sources / ("v" + std::to_string(v))) + platform::kPathDelim;
             const WalkOutcome out = writeCatalogue(
                 WalkRequest{tree, fx.storeFile("Archiv.sorvx"), "Fassung " + std::to_string(v)},
                 quiet);
             return out.result == WalkResult::Complete ? std::string{}
                                                       : out.error + " (walk not complete)";
         }},
        {"Options", OPTIONS_FILE,
         [](const WriterFixture& fx, int v) {
             ScriptedDialogs dlg;
             portableConfigIn(fx);
             AllowOptionsSave = true;
             OptPfadDatenbank = std::string(v ? 700 : 300, v ? 'b' : 'a');
             OptMaxBackups = 3 + v;
             OptManualBackupPath = "/sicherung/" + std::to_string(v);
             SaveOptions();
             return reportedError(dlg);
         }},
        {"History", HISTORY_FILE,
         [](const WriterFixture& fx, int v) {
             ScriptedDialogs dlg;
             HistoryHost host;
             for (int i = 0; i < 10 - 4 * v; ++i)
                 host.items.push_back("Suche " + std::to_string(i) + std::string(80, 'x'));
             portableConfigIn(fx);
             OptSuchhistorySpeichern = true;
             OptMaxHistoryEntries = 10;
             setOptionsHost(&host);
             SaveSearchHistory();
             setOptionsHost(nullptr);
             return reportedError(dlg);
         }},
        {"Ini", "liste.ini",
         [](const WriterFixture& fx, int v) {
             IniFile ini(fx.storeFile("liste.ini"));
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
