/*
 * Checks that refreshing a catalogue reads its source folder again and replaces the old listing,
 * or leaves the old file byte for byte as it was. Tests build a source tree and a catalogue, queue
 * answers for the dialogs, call RefreshData and compare the result, the recorded dialogs and the
 * file. The Refresh fixture supplies scripted labels and mounted volumes, so most tests need no
 * real medium; a few on POSIX systems mount one or skip. Answers are used up in the order of the
 * questions, and the question whether to refresh comes first.
 */
#include "core/catalogue/catalogue_refresh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/catalogue/catalogue_format.h"
#include "core/util/fs_path.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/mount.h>

#include "platform/posix/mount_labels.h"
#include "support/fake_mounts.h"
#include "support/loop_medium.h"
#include "support/moved_media.h"
#endif

namespace sorvinex {
namespace {

namespace fs = std::filesystem;
using test::DialogCall;
using test::ScriptedDialogs;
using test::TempDir;

#ifdef _WIN32
// The separator of the running system, used for the root and the progress text. Entries inside a
// catalogue are written with a backslash on both systems, as in "sub\c.txt".
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// Stands in for the window during a refresh. It records what would be shown and gives a test a way
// to act in the middle of the walk, as a user could while events are processed.
class Host final : public WalkHost {
public:
    void setStatusText(int panel, const std::string& text) override {
        // The array has two places, so panel has to be 0 or 1. It keeps the last text only; the
        // earlier texts of panel 1 stay in panel1.
        status[panel] = text;
        if (panel == 1)
            panel1.push_back(text);
    }
    void processEvents() override {
        // Counted before the hook runs, so the hook sees 1 on the first call.
        ++processed;
        if (onProcess)
            onProcess();
    }

    std::string status[2];
    std::vector<std::string> panel1;
    int processed = 0;
    std::function<void()> onProcess;
};

// Ends each line with CR LF, the last one too, so whole files can be compared as one string.
std::string lines(const std::vector<std::string>& l) {
    std::string s;
    for (const auto& x : l)
        s += x + "\r\n";
    return s;
}

// The members are public because the functions in the RefusalCase table set up the fixture from
// outside the class.
class Refresh : public ::testing::Test {
public:
    // Two folders, so that the catalogue never turns up in its own listing and a count of the
    // files in store shows leftovers of a refresh.
    TempDir tree, store;
    ScriptedDialogs dialogs;
    // Lives as long as the fixture, so a second run in the same test starts with what the first
    // one left in it.
    RefreshState state;
    Host host;
    RefreshOptions options;

    void SetUp() override {
        // A fixed label service: the stored labels below are the labels of the folders.
        options.volumeLabel = [this](const std::string&) { return currentLabel; };
        // Both functions read the members when they are called, not now. A test can therefore set
        // the label or the volumes after SetUp and still have them used.
        options.mountedVolumes = [this] { return volumes; };
    }

    // Ends in a separator, the form in which these tests expect the root line to be written back.
    std::string root() const { return tree.str() + kSeparator; }
    // "E:", or on Windows the letter of a drive that exists.
    std::string driveE() const {
#ifdef _WIN32
        return driveLetterOf(tree.str());
#else
        return "E:";
#endif
    }

    void makeTree(const std::vector<std::string>& files) {
        for (const auto& f : files)
            tree.write(f, "x");
    }

    // A catalogue of `tree` with the given drive line value and lines after the root line.
    std::string writeCatalogue(const std::string& drive, const std::vector<std::string>& rest,
                               const std::string& rootValue = "") {
        // An empty rootValue stands for the tree itself, so this helper cannot write a catalogue
        // without a root. The test for that case writes its file by hand.
        std::vector<std::string> all{"[Drive] " + drive,
                                     "[Root] " + (rootValue.empty() ? root() : rootValue)};
        all.insert(all.end(), rest.begin(), rest.end());
        return store.write("Alt.sorvx", lines(all));
    }

    RefreshResult run(bool answerOk = true) {
        // The answer goes to the front of the queue because the refresh question is asked first.
        // Answers a test has queued before the call thus serve the later questions: with 1 queued,
        // run() leaves 0, 1. The numbers are button positions, 0 for "OK" and 1 for "Abbrechen".
        dialogs.questionAnswers.push_front(answerOk ? 0 : 1);
        return refresh::RefreshData(state, RefreshTarget{"Alt", store.file("Alt.sorvx"), true},
                                    host, options);
    }

    std::vector<DialogCall> callsOf(const std::string& kind) const {
        return dialogs.callsOf(kind);
    }

    std::string lastMessage() const {
        // Searches from the newest call back and passes over questions, so it finds the last
        // message whichever kind of dialog showed it. With no message the result is empty.
        for (auto it = dialogs.calls.rbegin(); it != dialogs.calls.rend(); ++it)
            if (it->kind != "question")
                return it->text;
        return {};
    }

    // The catalogue of STICK with the root `gone`, refreshed while STICK is in: refused, and
    // the one message names the root that was not found.
    void expectRootNotFound(const std::string& gone) {
        writeCatalogue(driveE() + " STICK", {"[D] alt.txt"}, gone);
        // Equal to the stored label, so a wrong medium cannot be the reason for the refusal.
        currentLabel = "STICK";
        EXPECT_EQ(run(), RefreshResult::Refused);
        ASSERT_TRUE(test::oneStartDialog(
            callsOf("startDialog"), "Fehler",
            "Das Verzeichnis \r\n" + gone + "\r\nwurde nicht gefunden. Vorgang abgebrochen.",
            diError, dbOK));
    }

    std::string currentLabel;
    std::vector<platform::VolumeIdentity> volumes;  // no labelled medium mounted
};

TEST_F(Refresh, QuestionShowsLetterAndEmptyLabelAndTheDriveLineKeepsItsBlank) {
    makeTree({"a.txt"});
    const std::string letter = driveE();
    writeCatalogue(letter + " ", {"", "[D] alt.txt"});
    // The assertion has to hold before the file is compared, since a refused refresh leaves the
    // old listing.
    ASSERT_EQ(run(), RefreshResult::Refreshed);

    const auto questions = callsOf("question");
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions[0].headline, "Archiv aktualisieren");
    EXPECT_EQ(questions[0].buttonCaptions, (std::vector<std::string>{"OK", "Abbrechen"}));
    EXPECT_EQ(questions[0].text, refresh::questionText("Alt", letter, ""));
    // The label stands in brackets behind the drive and leaves them empty when there is none, as
    // in "E: ()".
    EXPECT_NE(questions[0].text.find("\r\n\r\n" + letter + " ()\r\n\r\n"), std::string::npos);
    // The blank behind the drive stays although no label follows it, while the empty line of the
    // old header is gone.
    EXPECT_EQ(store.read("Alt.sorvx"),
              lines({"[Drive] " + letter + " ", "[Root] " + root(), "[D] a.txt"}));
    EXPECT_EQ(lastMessage(), "Die Datenbank wurde erfolgreich aktualisiert.");
    // The progress text has been cleared by the time the refresh returns.
    EXPECT_EQ(host.status[1], "");
}

struct HeaderCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> oldLines;  // after drive and root line
    // What may stand between the root line and the first entry: one comment line or nothing.
    std::vector<std::string> newHeaderTail;
};

class RefreshHeader : public Refresh, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(RefreshHeader, KeepsDriveRootAndFirstCommentWithoutAnEmptyLine) {
    // One file at the top and one in a subfolder, so the header is checked in front of a listing
    // with both kinds of entry.
    makeTree({"b.txt", "sub/c.txt"});
    writeCatalogue(driveE() + " FOTOS", GetParam().oldLines);
    currentLabel = "FOTOS";
    ASSERT_EQ(run(), RefreshResult::Refreshed);
    std::vector<std::string> expected{"[Drive] " + driveE() + " FOTOS", "[Root] " + root()};
    for (const auto& l : GetParam().newHeaderTail)
        expected.push_back(l);
    // A folder's own line comes before the lines of what it holds, and names are relative to the
    // root.
    for (const char* l : {"[D] b.txt", "[V] sub", "[D] sub\\c.txt"})
        expected.emplace_back(l);
    EXPECT_EQ(store.read("Alt.sorvx"), lines(expected));
}

// A comment is copied as it is, with its double blank and the blank at its end. It is found even
// behind the entries, and the first one wins when there are two.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshHeader,
    ::testing::ValuesIn(std::vector<HeaderCase>{
        {"CommentAtTheEndMovesToThirdPlace",
         {"", "[D] x", "[K]  Sommer, unsortiert "},
         {"[K]  Sommer, unsortiert "}},
        {"NoCommentGivesNoCommentAndNoEmptyLine", {"", "[D] x"}, {}},
        {"FirstOfTwoCommentsIsKept", {"[K] eins", "", "[K] zwei"}, {"[K] eins"}},
        {"EmptyCommentStaysAnEmptyComment", {"[K] ", ""}, {"[K] "}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Refresh, EscLeavesTheOldFileAndSaysSo) {
    makeTree({"a/1.txt", "b/2.txt", "c.txt"});
    writeCatalogue("/: ", {"[K] k", "[D] alt"});
    // Taken before the run, because a stopped refresh has to leave exactly these bytes.
    const std::string old = store.read("Alt.sorvx");
    // The first folder entered: the user presses Esc.
    host.onProcess = [this] {
        // The first call only counts; the second one sets the flag, with folders of the tree still
        // unread. RefreshData has to notice the flag by itself, as nothing else ends the walk.
        if (host.processed > 1)
            state.StopLoading = true;
    };
    EXPECT_EQ(run(), RefreshResult::Stopped);
    EXPECT_EQ(store.read("Alt.sorvx"), old);
    ASSERT_TRUE(test::oneStartDialog(callsOf("startDialog"), "Abbruch",
                                     "Das Aktualisieren wurde vom Benutzer abgebrochen!", diWarning,
                                     dbOK));
    EXPECT_TRUE(callsOf("showMessage").empty());  // no message per open level
    // The catalogue is the only entry in its folder, so no half-written file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(store.path()), fs::directory_iterator()), 1);
}

TEST_F(Refresh, ProgressGoesToTheStatusBar) {
    makeTree({"Tag1/Abend/Essen.jpg"});
    writeCatalogue("/: ", {});
    ASSERT_EQ(run(), RefreshResult::Refreshed);
    const std::string sep(1, kSeparator == '/' ? '/' : '\\');
    // The first text comes before any folder is named. It can be checked only because the host
    // keeps the history of this panel.
    EXPECT_EQ(host.panel1.front(), "Die Aktualisierung der Daten kann eine Weile dauern!");
    EXPECT_NE(
        std::find(host.panel1.begin(), host.panel1.end(), "Lese Verzeichnis: Tag1" + sep + "Abend"),
        host.panel1.end());
    // Panel 0 still holds the hint after the refresh, unlike the progress panel.
    EXPECT_EQ(host.status[0], "ESC für Abbruch!");
}

// Every way a refresh may not go ahead: the old catalogue stays byte for byte.
struct RefusalCase {
    const char* name;
    // Takes the base fixture, since RefreshRefused is declared only after this struct; the
    // functions cast to it when they need arrangeCatalogue.
    std::function<void(Refresh&)> arrange;  // builds tree and catalogue
    std::vector<int> answers;               // to the questions, the refresh question first
    const char* kind;                       // the dialog that reports it, nullptr: none
    const char* text;                       // what it says (a part of it)
};

class RefreshRefused : public Refresh, public ::testing::WithParamInterface<RefusalCase> {
public:
    // Writes a comment, an empty line and an entry that is not in the tree, so a refresh that went
    // ahead by mistake would change the file visibly.
    void arrangeCatalogue(const std::string& drive, const std::string& rootValue = "") {
        writeCatalogue(drive, {"[K] k", "", "[D] alt.txt"}, rootValue);
    }
};

TEST_P(RefreshRefused, KeepsTheOldCatalogue) {
    auto& self = static_cast<RefreshRefused&>(*this);
    // Has to run before the snapshot below, because it writes the catalogue and may change its
    // permissions.
    GetParam().arrange(self);
    const std::string old = store.read("Alt.sorvx");
    const auto oldPerms = fs::status(store.file("Alt.sorvx")).permissions();
    // The table lists the answer to the refresh question as well. RefreshData is therefore called
    // directly, as run() would put one more answer in front and shift the others.
    for (int a : GetParam().answers)
        dialogs.questionAnswers.push_back(a);
    const RefreshResult result = refresh::RefreshData(
        state, RefreshTarget{"Alt", store.file("Alt.sorvx"), true}, host, options);
    // The cases may end with different results, so only success is ruled out here.
    EXPECT_NE(result, RefreshResult::Refreshed);
    EXPECT_EQ(store.read("Alt.sorvx"), old);
    EXPECT_EQ(fs::status(store.file("Alt.sorvx")).permissions(), oldPerms);
    // A refusal must not leave a second file beside the catalogue either.
    EXPECT_EQ(std::distance(fs::directory_iterator(store.path()), fs::directory_iterator()), 1);
    // Without a kind there is no report to look for, as when the user cancels the refresh
    // question.
    if (GetParam().kind) {
        const auto calls = callsOf(GetParam().kind);
        ASSERT_FALSE(calls.empty());
        // Looks at the last dialog of the kind, because for questions the first one is the refresh
        // question itself.
        EXPECT_NE(calls.back().text.find(GetParam().text), std::string::npos) << calls.back().text;
    }
    // Success is reported by the same kind of dialog as errors, so its absence is checked by the
    // text.
    EXPECT_TRUE(callsOf("startDialog").empty() ||
                callsOf("startDialog").back().text.find("erfolgreich") == std::string::npos);
}

const std::string kUnavailable = "ist nicht verfügbar. Vorgang abgebrochen.";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshRefused,
    ::testing::ValuesIn(std::vector<RefusalCase>{
        // The drive is there, the folder is not: the message names the folder.
        {"RootMissing",
         [](Refresh& t) {
             // The root lies below a folder that exists, which separates a missing folder from a
             // missing drive.
             static_cast<RefreshRefused&>(t).arrangeCatalogue(t.driveE() + " STICK",
                                                              t.root() + "weg" + kSeparator);
         },
         {0},
         "startDialog",
         "Das Verzeichnis \r\n"},
        {"RootIsAFile",
         [](Refresh& t) {
             t.makeTree({"datei"});
             // The stored root has no separator at its end, and the message shows it without one.
             // A regular file counts as a folder that was not found.
             static_cast<RefreshRefused&>(t).arrangeCatalogue("/: ", t.tree.file("datei"));
         },
         {0},
         "startDialog",
         "datei\r\nwurde nicht gefunden. Vorgang abgebrochen."},
        {"RootEmpty",
         [](Refresh& t) {
             // This catalogue has no root line at all, which is reported as an invalid root and
             // not as a missing folder.
             t.store.write("Alt.sorvx", lines({"[Drive] /: ", "[D] alt.txt"}));
         },
         {0},
         "showMessage",
         "Fehler: Kein gültiges Root-Verzeichnis."},
#ifndef _WIN32
        {"WindowsRootOnThisSystem",
         [](Refresh& t) {
             // A root in the form of the other system is refused as invalid and not searched for
             // as a relative path.
             static_cast<RefreshRefused&>(t).arrangeCatalogue("/: ", "E:\\Urlaub\\");
         },
         {0},
         "showMessage",
         "Fehler: Kein gültiges Root-Verzeichnis."},
#else
        {"PosixRootOnThisSystem",
         [](Refresh& t) { static_cast<RefreshRefused&>(t).arrangeCatalogue("/: ", "/home/u/"); },
         {0},
         "showMessage",
         "Fehler: Kein gültiges Root-Verzeichnis."},
#endif
        {"OtherLabelAnsweredNo",
         [](Refresh& t) {
             // A file in the tree rules out the question about an empty source, so the refusal can
             // come only from the label.
             t.makeTree({"fremd.txt"});
             t.currentLabel = "ANDERS";
             static_cast<RefreshRefused&>(t).arrangeCatalogue("/: FOTOS");
         },
         {0, 1},
         "question",
         "das Archiv stammt aber vom Datenträger \"FOTOS\""},
        // An unlabelled stick's catalogue, a labelled medium in its place.
        {"StoredLabelEmptyCurrentLabelAnsweredNo",
         [](Refresh& t) {
             t.makeTree({"fremd.txt"});
             // The difference counts in this direction too: a catalogue without a label does not
             // accept any labelled medium unasked.
             t.currentLabel = "ANDERS";
             static_cast<RefreshRefused&>(t).arrangeCatalogue("/: ");
         },
         {0, 1},
         "question",
         "heißt \"ANDERS\",\r\ndas Archiv stammt aber von einem Datenträger ohne Bezeichnung."},
        {"StoredLabelCurrentLabelEmptyAnsweredNo",
         [](Refresh& t) {
             // The current label stays empty, as the fixture leaves it, against a stored "FOTOS".
             t.makeTree({"fremd.txt"});
             static_cast<RefreshRefused&>(t).arrangeCatalogue("/: FOTOS");
         },
         {0, 1},
         "question",
         "hat keine Bezeichnung,\r\ndas Archiv stammt aber vom Datenträger \"FOTOS\"."},
        {"EmptySourceAnsweredNo",
         [](Refresh& t) { static_cast<RefreshRefused&>(t).arrangeCatalogue("/: "); },
         {0, 1},
         "question",
         "Soll die Dateiliste des Archivs wirklich geleert werden?"},
        {"EmptySourceQuestionClosed",
         [](Refresh& t) { static_cast<RefreshRefused&>(t).arrangeCatalogue("/: "); },
         {0, -1},
         "question",
         "ist leer."},
        {"ReadOnlyCatalogue",
         [](Refresh& t) {
             // With a file to list, only the write protection stands in the way.
             t.makeTree({"neu.txt"});
             static_cast<RefreshRefused&>(t).arrangeCatalogue("/: ");
             // Without further options fs::permissions replaces all bits, so nobody keeps the
             // right to write.
             fs::permissions(t.store.file("Alt.sorvx"),
                             fs::perms::owner_read | fs::perms::group_read);
         },
         {0},
         "startDialog",
         "ist schreibgeschützt."},
        {"QuestionAnsweredAbbrechen",
         [](Refresh& t) {
             // Everything is ready for a refresh, so the cancelled question alone has to stop it.
             t.makeTree({"neu.txt"});
             static_cast<RefreshRefused&>(t).arrangeCatalogue("/: ");
         },
         {1},
         nullptr,
         nullptr},
    }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Refresh, MissingRootOnAPresentDriveIsNamed) {
    const std::string gone = root() + "weg" + kSeparator;
    expectRootNotFound(gone);
}

// A catalogue written on another system may hold bytes that are no UTF-8, which no Windows
// path can have: its root and its file are not found there, as they are not here.
TEST_F(Refresh, RootOrCatalogueThatNoPathCanNameIsNotFound) {
    // 0xE9 followed by a separator is an incomplete sequence in UTF-8, and 0xFF does not occur in
    // it at all. The message still has to show the stored bytes unchanged.
    const std::string gone = root() + "caf\xe9" + kSeparator + "\xff" + kSeparator;
    // An ASSERT inside the helper returns only from the helper; this macro ends the test as well.
    ASSERT_NO_FATAL_FAILURE(expectRootNotFound(gone));

    const std::string file = store.str() + kSeparator + "caf\xe9.sorvx";
    // A missing catalogue ends before the start, so the result is NotStarted and not Refused as
    // for the missing root above.
    EXPECT_EQ(refresh::RefreshData(state, RefreshTarget{"caf\xe9", file, true}, host, options),
              RefreshResult::NotStarted);
    EXPECT_EQ(callsOf("showMessage").back().text,
              "Fehler: Die Datei \"" + file + "\" existiert nicht.");
}

// Labels are compared without the blanks around them (a FAT label comes padded), on both
// sides; equal labels, empty ones too, ask nothing.
TEST_F(Refresh, LabelsAreComparedTrimmed) {
    // Blanks behind the label, in front of it and blanks only are tried, with two empty labels
    // last.
    const struct {
        const char* stored;
        const char* current;
    } cases[] = {{"FOTOS", "FOTOS   "}, {"FOTOS", " FOTOS"}, {"", "  "}, {"", ""}};
    makeTree({"neu.txt"});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "|" + c.current);
        // The recorded calls would add up over the cases, and the count of questions below would
        // be wrong from the second one on.
        dialogs.calls.clear();
        // Written anew for each case, since the refresh before it has replaced the old entry.
        writeCatalogue("/: " + std::string(c.stored), {"[D] alt.txt"});
        currentLabel = c.current;
        ASSERT_EQ(run(), RefreshResult::Refreshed);
        EXPECT_EQ(callsOf("question").size(), 1u);  // the refresh question only
        // The drive line keeps the label as stored; the padded one of the medium is used for the
        // comparison only.
        EXPECT_EQ(store.read("Alt.sorvx"), lines({"[Drive] /: " + std::string(c.stored),
                                                  "[Root] " + root(), "[D] neu.txt"}));
    }
}

TEST_F(Refresh, QuestionsThatCouldLoseTheListingDefaultToNo) {
    // The tree stays empty and the label differs, so both warnings come up in one run: first the
    // label, then the empty source.
    writeCatalogue("/: FOTOS", {"[D] alt.txt"});
    currentLabel = "";
    dialogs.questionAnswers = {0, 0, 0};  // "OK", then "Ja" to both warnings
    ASSERT_EQ(refresh::RefreshData(state, RefreshTarget{"Alt", store.file("Alt.sorvx"), true}, host,
                                   options),
              RefreshResult::Refreshed);
    const auto questions = callsOf("question");
    ASSERT_EQ(questions.size(), 3u);
    // Button 1 is "Nein", so confirming without choosing keeps the old listing.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(questions[i].headline, "Warnung");
        EXPECT_EQ(questions[i].buttonCaptions, (std::vector<std::string>{"Ja", "Nein"}));
        EXPECT_EQ(questions[i].defaultButton, 1);
    }
    EXPECT_NE(questions[1].text.find("hat keine Bezeichnung"), std::string::npos);
    // After two times "Ja" only the header is left. The stored label stays "FOTOS" although the
    // medium has none.
    EXPECT_EQ(store.read("Alt.sorvx"), lines({"[Drive] /: FOTOS", "[Root] " + root()}));
}

TEST_F(Refresh, NothingSelectedOrFileMissing) {
    // No target stands for no selected row and gives a request to choose a file, not an error
    // about a path.
    EXPECT_EQ(refresh::RefreshData(state, std::nullopt, host, options), RefreshResult::NotStarted);
    EXPECT_EQ(lastMessage(), "Bitte eine Datei zur Aktualisierung auswählen!");
    const std::string missing = store.file("Weg.sorvx");
    EXPECT_EQ(refresh::RefreshData(state, RefreshTarget{"Weg", missing, true}, host, options),
              RefreshResult::NotStarted);
    EXPECT_EQ(callsOf("showMessage").back().text,
              "Fehler: Die Datei \"" + missing + "\" existiert nicht.");
    // The path is stored in the state even though the refresh did not start.
    EXPECT_EQ(state.SORVXFile, missing);
    // A missing file is noticed before the user is asked anything.
    EXPECT_TRUE(callsOf("question").empty());
}

TEST_F(Refresh, NewFileKeepsTheOldPermissions) {
    makeTree({"a.txt"});
    writeCatalogue("/: ", {});
    // Read and write for the owner and read for the group, a set chosen by the test, so finding it
    // again shows that it was carried over.
    const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(store.file("Alt.sorvx"), perms);
    ASSERT_EQ(run(), RefreshResult::Refreshed);
#ifndef _WIN32
    EXPECT_EQ(fs::status(store.file("Alt.sorvx")).permissions(), perms);
#endif
}

TEST_F(Refresh, LinkCycleEnds) {
    makeTree({"a/x.txt"});
    std::error_code ec;
    // The link leads from "a" back to the tree itself, so a walk that followed it would meet "a"
    // again without end. The error code keeps the call from throwing where links are not allowed.
    fs::create_directory_symlink(tree.path(), tree.path() / "a" / "zurück", ec);
    if (ec)
        GTEST_SKIP() << "no links to folders here";
    writeCatalogue("/: ", {});
    ASSERT_EQ(run(), RefreshResult::Refreshed);
    // The link is listed like a folder, but nothing below it is.
    EXPECT_EQ(store.read("Alt.sorvx"),
              lines({"[Drive] /: ", "[Root] " + root(), "[V] a", "[D] a\\x.txt", "[V] a\\zurück"}));
}

#ifndef _WIN32
// Nothing mounted on the folder any more: the walk would find it empty.
TEST_F(Refresh, EmptyMountPointIsNotTakenForAnEmptyMedium) {
    TempDir mountPoint;
    if (::mount("tmpfs", mountPoint.str().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a file system here (needs root)";
    // Written while the file system is mounted, so the file disappears with it and the folder
    // underneath stays empty.
    mountPoint.write("Foto.jpg", "x");
    store.write("Alt.sorvx",
                lines({"[Drive] /: ", "[Root] " + mountPoint.str() + "/", "[D] Foto.jpg"}));
    // MNT_DETACH takes the mount out of the tree at once, even if something still uses it.
    ASSERT_EQ(::umount2(mountPoint.str().c_str(), MNT_DETACH), 0);
    const std::string old = store.read("Alt.sorvx");
    EXPECT_EQ(run(), RefreshResult::Refused);  // the emptying question is answered "Nein"
    EXPECT_EQ(store.read("Alt.sorvx"), old);
    // The refresh question and the one about emptying. No answer is queued for the second, which
    // then counts as a no.
    EXPECT_EQ(callsOf("question").size(), 2u);
}

// The same with the label service reading a mount table: the folder is a mount point of the
// stick, or (unmounted) a plain folder of the system disk.
struct MountCase {
    const char* name;
    // Whether the stick has an entry of its own in the mount table or the folder belongs to the
    // system disk.
    bool mounted;
    bool asked;
};

class RefreshMountLabel : public Refresh, public ::testing::WithParamInterface<MountCase> {};

TEST_P(RefreshMountLabel, OtherFileSystemAsksFirst) {
    const test::FakeMounts devices;
    devices.label("SYSTEM", "sda1");
    devices.label("STICK", "sdb1");
    // The root entry is there in both cases. Without one for the tree, the folder falls back to it
    // and takes the label "SYSTEM".
    std::string mountinfo = devices.line(21, "/", "ext4", devices.device("sda1"));
    if (GetParam().mounted)
        mountinfo +=
            devices.line(40, fs::canonical(tree.path()).string(), "vfat", devices.device("sdb1"));
    // Replaces the fixed label of the fixture. The folder is resolved first, as the mount entry
    // above was written with a resolved path and a link on the way would keep the two from
    // matching. The captured locals outlive the run below.
    options.volumeLabel = [&](const std::string& folder) {
        return platform::volumeLabelFrom(fs::canonical(folder).string(), mountinfo,
                                         devices.byLabel());
    };
    makeTree({"Foto.jpg"});
    writeCatalogue("/: STICK", {"[D] Alt.jpg"});
    const std::string old = store.read("Alt.sorvx");
    // Queued before run(), which puts its own answer in front. In the mounted case nobody asks for
    // it.
    dialogs.questionAnswers.push_back(1);  // "Nein" to the medium question
    const RefreshResult result = run();
    EXPECT_EQ(callsOf("question").size(), GetParam().asked ? 2u : 1u);
    if (GetParam().asked) {
        EXPECT_EQ(result, RefreshResult::Refused);
        EXPECT_EQ(store.read("Alt.sorvx"), old);
        // The question names the label of what is there now, the system disk.
        EXPECT_NE(callsOf("question").back().text.find("heißt \"SYSTEM\""), std::string::npos);
    } else {
        EXPECT_EQ(result, RefreshResult::Refreshed);
        EXPECT_EQ(store.read("Alt.sorvx"),
                  lines({"[Drive] /: STICK", "[Root] " + root(), "[D] Foto.jpg"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshMountLabel,
                         ::testing::ValuesIn(std::vector<MountCase>{
                             {"StickMounted", true, false},
                             {"NothingMounted", false, true},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });
// The stick was read in under one user's /media folder and is mounted under another's now.
struct MovedCase {
    const char* name;
    // Order matters: the places are offered one after the other, and the answers belong to them by
    // position.
    std::vector<std::string> mountedAt;  // below the tree, each labelled FOTOS
    std::vector<int> answers;            // after the start question: "Ja" 0, "Nein" 1
    int refreshedFrom;                   // index into mountedAt, -1: file unchanged
};

class RefreshMoved : public Refresh, public ::testing::WithParamInterface<MovedCase> {};

TEST_P(RefreshMoved, AsksToRefreshFromTheMediumsPlaceNow) {
    const MovedCase& c = GetParam();
    for (const std::string& at : c.mountedAt) {
        // Only plain folders are created; they become mount points through the volume entry made
        // below.
        tree.write(at + "/Urlaub/Foto.jpg", "x");
        platform::VolumeIdentity v;
        v.mountPoint = tree.file(at);
        v.label = "FOTOS";
        volumes.push_back(v);
    }
    currentLabel = "FOTOS";
    // Nothing exists under "alice" in the tree, so the stored root is missing while the label is
    // found elsewhere.
    writeCatalogue("/: FOTOS", {"[D] Alt.jpg"}, tree.file("alice/FOTOS/Urlaub") + "/");
    const std::string old = store.read("Alt.sorvx");
    for (int a : c.answers)
        dialogs.questionAnswers.push_back(a);
    const RefreshResult result = run();

    const auto questions = callsOf("question");
    // One question for each answer besides the start question: after a "Ja" no further place may
    // be offered.
    ASSERT_EQ(questions.size(), 1 + c.answers.size());
    // The catalogue knows only the label: the question claims no more than that.
    for (std::size_t i = 0; i < c.answers.size(); ++i)
        EXPECT_EQ(questions[1 + i].text,
                  "Das Verzeichnis\r\n" + tree.file("alice/FOTOS/Urlaub") +
                      "/\r\nwurde nicht gefunden. Ein Datenträger mit der Bezeichnung \"FOTOS\" "
                      "ist hier eingehängt:\r\n" +
                      tree.file(c.mountedAt[i]) +
                      "/Urlaub/\r\n\r\nSoll das Archiv von dort aktualisiert werden?");
    if (c.refreshedFrom < 0) {
        EXPECT_EQ(result, RefreshResult::Refused);
        EXPECT_EQ(store.read("Alt.sorvx"), old);
    } else {
        EXPECT_EQ(result, RefreshResult::Refreshed);
        // The new root is the chosen mount point with the folder "Urlaub" carried over. With the
        // answers 1, 0 the first place is declined and the root becomes "bob/FOTOS1/Urlaub/".
        EXPECT_EQ(store.read("Alt.sorvx"),
                  lines({"[Drive] /: FOTOS",
                         "[Root] " + tree.file(c.mountedAt[c.refreshedFrom]) + "/Urlaub/",
                         "[D] Foto.jpg"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshMoved,
                         ::testing::ValuesIn(std::vector<MovedCase>{
                             {"Ja", {"bob/FOTOS"}, {0}, 0},
                             {"Nein", {"bob/FOTOS"}, {1}, -1},
                             {"TwoPlacesSecondChosen", {"bob/FOTOS", "bob/FOTOS1"}, {1, 0}, 1},
                             {"TwoPlacesNoneChosen", {"bob/FOTOS", "bob/FOTOS1"}, {1, 1}, -1},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

// A catalogue that knows its medium's identity: the questions name the medium itself, and
// a medium of the same label with another identity is questioned like another label.
TEST_F(Refresh, TheMediumsIdentityDecidesWhereAndWhetherToRefresh) {
    // Builds an entry with an id, which the volumes of the earlier tests leave unset.
    const auto volume = [](const std::string& at, const std::string& label, const std::string& id) {
        platform::VolumeIdentity v;
        v.mountPoint = at;
        v.label = label;
        v.id = id;
        return v;
    };
    tree.write("alice/FOTOS/Urlaub/Alt.jpg", "x");  // another stick of the label is there now
    tree.write("bob/FOTOS/Urlaub/Foto.jpg", "x");
    // Two media with one label, so only the id can tell them apart. Both functions below see later
    // changes to this list, as they hold it by reference.
    std::vector<platform::VolumeIdentity> mounted = {
        volume(tree.file("alice/FOTOS"), "FOTOS", "other-id"),
        volume(tree.file("bob/FOTOS"), "FOTOS", "own-id")};
    options.mountedVolumes = [&] { return mounted; };
    currentLabel = "FOTOS";
    // Looks for the medium whose mount point lies above the folder. The added "/" keeps a mount
    // point from matching a longer name such as "FOTOS1". A folder outside both belongs to the
    // system volume, which has no label.
    options.volumeOf = [&](const std::string& folder) -> std::optional<platform::VolumeIdentity> {
        for (const auto& v : mounted)
            if (folder.starts_with(v.mountPoint + "/"))
                return v;
        return volume("/", "", "system-id");
    };
    const std::string stored = tree.file("alice/FOTOS/Urlaub") + "/";
    // The medium line holds the id and the folder below the mount point, so the new place can be
    // found without guessing from the stored root.
    const std::string catalogue = lines({"[Drive] /: FOTOS", "[Root] " + stored, "", "[D] Alt.jpg",
                                         "[Medium] id=own-id path=Urlaub"});

    // The stored root exists, but on the other stick: refreshed from the own one.
    store.write("Alt.sorvx", catalogue);
    dialogs.questionAnswers.push_back(0);
    EXPECT_EQ(run(), RefreshResult::Refreshed);
    auto questions = callsOf("question");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].text, "Das Verzeichnis\r\n" + stored +
                                     "\r\nliegt nicht auf dem Datenträger des Archivs. Der "
                                     "Datenträger \"FOTOS\" ist jetzt hier eingehängt:\r\n" +
                                     tree.file("bob/FOTOS/Urlaub") +
                                     "/\r\n\r\nSoll das Archiv von dort aktualisiert werden?");
    // The root line now leads to the own stick, not to the folder that existed at the stored
    // place.
    EXPECT_NE(store.read("Alt.sorvx").find("[Root] " + tree.file("bob/FOTOS/Urlaub") + "/\r\n"),
              std::string::npos);

    // The own stick gone: no other place, and the stick at the stored root is another one.
    mounted.pop_back();
    // The first refresh has rewritten the file, so the second part starts from the same catalogue
    // again.
    store.write("Alt.sorvx", catalogue);
    dialogs.calls.clear();
    dialogs.questionAnswers.push_back(1);  // "Nein"
    // The state is the one of the first run; clearing this value keeps the earlier drive out of
    // the second.
    state.DriveLetter.clear();
    EXPECT_EQ(run(), RefreshResult::Refused);
    questions = callsOf("question");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].headline, "Warnung");
    // The labels are equal, so the text has to say that it is another medium of the same name, and
    // the stored folder being present is not enough.
    EXPECT_EQ(questions[1].text,
              "Der Datenträger im Laufwerk /: ist nicht der, von dem das Archiv stammt (beide "
              "heißen \"FOTOS\").\r\n\r\nSoll das Archiv trotzdem aktualisiert werden?");
    EXPECT_EQ(store.read("Alt.sorvx"), catalogue);
}

// The same with a real stick: read in at one mount point, mounted at another. Its label is
// its own: the mount table is the whole system's, and tests run side by side.
TEST_F(Refresh, ARealStickMountedElsewhereIsRefreshedFromThere) {
    TempDir media;
    test::LoopMedium stick(media, "SVXREFRESH");
    if (!stick.mountAt(media.file("alice/SVXREFRESH")))
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    // Written through the first mount point, so the file lies on the stick and moves along with
    // it.
    media.write("alice/SVXREFRESH/Urlaub/Foto.jpg", "x");
    const std::string stored = media.file("alice/SVXREFRESH/Urlaub") + "/";
    store.write("Alt.sorvx", lines({"[Drive] /: SVXREFRESH", "[Root] " + stored, "[D] Alt.jpg"}));
    // An assertion and not a skip, as the first mount has shown that mounting works here.
    ASSERT_TRUE(stick.mountAt(media.file("bob/SVXREFRESH")));
    // Drops the scripted services from SetUp; from here on the labels and mounts of the system are
    // read.
    options = RefreshOptions{};  // the system's labels and mounts
    dialogs.questionAnswers.push_back(0);
    EXPECT_EQ(run(), RefreshResult::Refreshed);
    EXPECT_EQ(store.read("Alt.sorvx"),
              lines({"[Drive] /: SVXREFRESH", "[Root] " + media.file("bob/SVXREFRESH/Urlaub") + "/",
                     "[D] Foto.jpg"}));
}

// The refresh reads the right folder or none: never the medium's root for a folder below
// it, never another medium of the same label, and the medium found again when an empty
// folder stays behind at its old mount point. Every question is answered "Ja".
class RefreshMovedMedia : public Refresh,
                          public testing::WithParamInterface<test::MovedMediaParam> {};

TEST_P(RefreshMovedMedia, RefreshesFromTheRightFolderOrNone) {
    test::MovedMedia m(GetParam().which, GetParam().fs, 'R');
    if (!m.ready)
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    store.write("Alt.sorvx", m.catalogue);
    options = RefreshOptions{};  // the system's labels and mounts
    // More answers than a run should need, so a wrong place would be accepted as soon as it was
    // offered and the checks below would notice it.
    dialogs.questionAnswers.assign(8, 0);
    const RefreshResult result = run();
    // Without an expected root no offered place is right, so the refresh has to refuse even though
    // each question would be answered with "Ja".
    if (!m.expectedRoot) {
        EXPECT_EQ(result, RefreshResult::Refused);
        EXPECT_EQ(store.read("Alt.sorvx"), m.catalogue);
        return;
    }
    EXPECT_EQ(result, RefreshResult::Refreshed);
    const std::string written = store.read("Alt.sorvx");
    // The line ends on both sides make this match the whole root line, so a folder further down or
    // the medium's root does not pass.
    EXPECT_NE(written.find("\r\n[Root] " + *m.expectedRoot + "\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\r\n[D] Foto.jpg\r\n"), std::string::npos) << written;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshMovedMedia, testing::ValuesIn(test::movedMediaParams()),
                         [](const auto& info) { return test::movedMediaParamName(info.param); });
#endif

}  // namespace
}  // namespace sorvinex

namespace sorvinex {
namespace {

// With sizes and dates on, the new listing has an "[I] " line after each entry and one
// medium line, and keeps the comment; off, the same catalogue becomes names only again.
TEST_F(Refresh, WithDetailsTheNewListingHasSizesAndDatesAndKeepsTheComment) {
    // Three bytes here and none in the other file, which gives the total of 3 bytes for 2 files
    // expected below.
    tree.write("a.txt", "abc");
    tree.write("Sub/b.txt", "");
    // The old catalogue already has details with other values, so lines copied instead of newly
    // made would show up.
    writeCatalogue(driveE() + " ", {"[K] Notiz", "[D] alt", "[I] 9 2020-01-01T00:00:00Z",
                                    "[Medium] id=alt files=1 bytes=9"});
    options.saveDetails = true;
    ASSERT_EQ(run(), RefreshResult::Refreshed);
    const std::vector<std::string> header = {"[Drive] " + driveE() + " ", "[Root] " + root(),
                                             "[K] Notiz"};
    std::vector<std::string> got;
    const std::string written = store.read("Alt.sorvx");
    // Cuts the file at each CR LF. A last line without one ends the test, so the loop cannot run
    // on for ever.
    for (std::string_view rest = written; !rest.empty();) {
        const std::size_t end = rest.find("\r\n");
        ASSERT_NE(end, std::string_view::npos);
        std::string line(rest.substr(0, end));
        rest.remove_prefix(end + 2);
        if (line.starts_with("[I] ") && line.size() > 4)  // the time is the test's own
            line = line.substr(0, line.rfind(' '));
        // Keeps the part from " files=" up to " read=", which leaves out the parts that depend on
        // the medium and on the time of reading.
        if (line.starts_with("[Medium] "))
            line = line.substr(line.find(" files="), line.find(" read=") - line.find(" files="));
        got.push_back(line);
    }
    // The item lines have lost their last field, the time: an entry of three bytes is left as "[I]
    // 3". A folder has no size and keeps "-", while an empty file has 0.
    std::vector<std::string> expected = header;
    for (const char* l :
         {"[D] a.txt", "[I] 3", "[V] Sub", "[I] -", "[D] Sub\\b.txt", "[I] 0", " files=2 bytes=3"})
        expected.emplace_back(l);
    EXPECT_EQ(got, expected);

    // The second run starts from the file just written with details, so their lines have to be
    // dropped and not carried over. Only the header stays the same.
    options.saveDetails = false;
    ASSERT_EQ(run(), RefreshResult::Refreshed);
    expected = header;
    for (const char* l : {"[D] a.txt", "[V] Sub", "[D] Sub\\b.txt"})
        expected.emplace_back(l);
    EXPECT_EQ(store.read("Alt.sorvx"), lines(expected));
}

}  // namespace
}  // namespace sorvinex
