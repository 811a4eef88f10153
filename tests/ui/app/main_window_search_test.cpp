// The search front-end of the main window: searching end to end, the search box and its
// history, the type filter, the two views and copying result lines.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>
#include <string>
#include <vector>

#include "support/search_window.h"

namespace sorvinex {
namespace {

using test::SearchWindowTest;
using Lines = std::vector<std::string>;

// Adds real keyboard and focus handling to the shared search fixture, which supplies the window
// and the helpers for opening, typing and waiting. A test that calls focus() or searchWithEnter()
// must call showAndActivate() first, because a Qt widget reports hasFocus() only while its window
// is the active one.
class MainWindowSearch : public SearchWindowTest {
protected:
    // The ASSERT ends this helper alone; the calling test goes on after a failure, and its later
    // focus checks then fail as well.
    void showAndActivate() {
        window->show();
        window->activateWindow();
        // Activation is up to the window system and arrives later than the call, so the helper
        // waits for it instead of testing at once.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Key presses for each character; QTest's own keyClicks knows ASCII only.
    static void typeKeys(QWidget* w, const QString& text) {
        for (const QChar ch : text) {
            // Below 0x80 the character itself names the key. Above it the key code is built from
            // the upper-case letter while the text keeps the typed case: "ä" (U+00E4) goes out as
            // key 0xC4 with the text "ä". Sending the upper-case letter as text would spoil the
            // tests that compare "ä" with "Ä".
            if (ch.unicode() < 0x80)
                QTest::keyClick(w, ch.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(ch.toUpper().unicode()),
                                    QString(ch), Qt::NoModifier);
        }
    }
    // Types `term` into the search box, presses Enter and waits for the search to end.
    void searchWithEnter(const std::string& term) {
        // The key presses go to the box itself, so the history rules tied to Enter and to focus
        // changes take part, unlike a search started with the button.
        focus(window->coboSearchFile);
        typeKeys(window->coboSearchFile, toQ(term));
        QTest::keyClick(window->coboSearchFile, Qt::Key_Return);
        waitForSearchEnd();
    }
    // Moves the keyboard focus as a click or Tab would.
    static void focus(QWidget* w) {
        // The pending events are run before the check so that handlers set off by the focus change
        // have finished when the caller looks at the buttons.
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
    }
    // One catalogue with a folder hit (the term between blanks), pictures, a text and music.
    void addMixedCatalogue() {
        // All six entries contain "song", which gives the counts used below: six hits with folders
        // included, five without the "[V]" folder line. Three have the word between blanks in
        // their path. Two are pictures, one of them with a capital extension, and "song.png.bak"
        // is there to show that ".png" inside a name is not enough.
        addCatalogue("Urlaub", {"[V] Bilder\\Italien song 2020",
                                "[D] Bilder\\Italien song 2020\\strand song.JPG",
                                "[D] Bilder\\Italien song 2020\\song.txt", "[D] Musik\\song.mp3",
                                "[D] Musik\\song.png.bak", "[D] Bilder\\song.webp"});
    }
    bool bold() const { return window->lblUsedDB->font().bold(); }
    // Checks the whole state of the list view, with `archives` as the number of catalogues the
    // test has added. The second status panel has to be empty, so a search message left over after
    // going back is noticed too.
    void expectListView(int archives) const {
        EXPECT_FALSE(window->lvDatabases->isHidden());
        EXPECT_TRUE(window->memSearchResults->isHidden());
        EXPECT_TRUE(window->pnlBackToArchivList->isHidden());
        EXPECT_EQ(fromQ(window->lblUsedDB->text()), "Verwendete Datenbanken:");
        EXPECT_FALSE(bold());
        EXPECT_EQ(window->statusText(0), "Archive: " + std::to_string(archives));
        EXPECT_EQ(window->statusText(1), "");
    }
};

// The hits stand in catalogue order, and the folder line ends in a backslash. The end-to-end test
// takes the first three as its whole-word result, so the order of these lines must stay as it is.
const Lines kMixedWithFolders = {"[\"E: Urlaub\"] E:\\Bilder\\Italien song 2020\\",
                                 "[\"E: Urlaub\"] E:\\Bilder\\Italien song 2020\\strand song.JPG",
                                 "[\"E: Urlaub\"] E:\\Bilder\\Italien song 2020\\song.txt",
                                 "[\"E: Urlaub\"] E:\\Musik\\song.mp3",
                                 "[\"E: Urlaub\"] E:\\Musik\\song.png.bak",
                                 "[\"E: Urlaub\"] E:\\Bilder\\song.webp"};

TEST_F(MainWindowSearch, SearchRunsEndToEndAndShowsTheResults) {
    addMixedCatalogue();
    // A second catalogue without a match: it is searched too but must add no line to the result.
    addCatalogue("Leer", {"[D] nichts.txt"});
    open();
    window->cbSearchFolders->setChecked(true);
    window->cbWholeWords->setChecked(true);
    // Group 5 is the audio group; its extension list is compared with the worker's FFilterText
    // below.
    window->fcbSearchFile->setCurrentIndex(5);
    // Typed in capitals although the catalogue has "song" in small letters, so the three hits also
    // show that the search ignores case.
    type("SONG");
    window->bitbtnSearch->click();

    // The results view takes the list's place at once.
    EXPECT_TRUE(window->lvDatabases->isHidden());
    EXPECT_FALSE(window->memSearchResults->isHidden());
    EXPECT_FALSE(window->pnlBackToArchivList->isHidden());
    EXPECT_FALSE(window->sptbtnBackToArchivList->isHidden());
    EXPECT_EQ(fromQ(window->lblUsedDB->text()), "Gefundene Dateien:");
    EXPECT_TRUE(bold());
    // These values are read before waitForSearchEnd(). An event loop turn placed above this point
    // could let hits arrive and change the count and the status text.
    EXPECT_EQ(window->statusText(0), "Gefundene Dateien: 0");
    EXPECT_EQ(window->statusText(1), "Suche läuft...");
    EXPECT_EQ(caption(), "Ab&brechen");
    EXPECT_TRUE(SearchActive.load());
    // Has to be fatal, as the next checks dereference the worker.
    ASSERT_TRUE(window->SearchThread);
    EXPECT_TRUE(window->SearchThread->FWholeWordSearch);
    EXPECT_EQ(window->SearchThread->FFilterText,
              ".wav;.mp3;.mid;.ogg;.flac;.wma;.aac;.m4a;.aiff;.mod;.xm;.s3m");
    // The group goes back to 0 while the search is running. The three hits expected below are a
    // folder, a picture and a text, none of them audio, so they show up only if the hand-over goes
    // by the group chosen now and not by the one at the start.
    window->fcbSearchFile->setCurrentIndex(0);
    waitForSearchEnd();

    // Whole words: "song" between blanks in the folder name; "\song." is no word.
    EXPECT_EQ(shownLines(), Lines(kMixedWithFolders.begin(), kMixedWithFolders.begin() + 3));
    EXPECT_EQ(window->statusText(0), "Gefundene Dateien: 3");
    EXPECT_EQ(window->statusText(1), "Suche beendet");
    EXPECT_EQ(caption(), "Datei&suche");
    EXPECT_FALSE(SearchActive.load());
    // The search was started with the button, which, unlike Enter, puts no term into the history.
    EXPECT_TRUE(history().empty());
}

// One start of a search against a prepared history. The lists run from newest to oldest, so the
// first element is Search0 in the history file.
struct HistoryCase {
    const char* name;
    // Written as SearchLimit, the greatest number of terms the history keeps.
    int limit;
    Lines before;
    const char* typed;
    bool enter;  // else the button
    Lines after;
    // Whether a worker was started at all; false means the window refused the term with a message.
    bool searched;
};

class SearchHistory : public MainWindowSearch, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(SearchHistory, FollowsTheHistoryRules) {
    const HistoryCase& c = GetParam();
    std::string saved;
    // The position becomes the key number: {"Foto"} turns into "Search0=Foto", and the ten terms
    // of kTen become Search0 to Search9.
    for (std::size_t i = 0; i < c.before.size(); ++i)
        saved += "Search" + std::to_string(i) + "=" + c.before[i] + "\r\n";
    programDir.write("history.ini", "[SearchHistory]\r\n" + saved);
    writeOptions("SaveHistory=1\r\nSearchLimit=" + std::to_string(c.limit) + "\r\n");
    addCatalogue("Musik", songs(2));
    open();
    // Makes sure that the file was read in the written order; without it a wrong list at the end
    // could not be put down to the search.
    ASSERT_EQ(history(), c.before);
    // Emptied so that the message checked at the end can only come from this attempt.
    window->setStatusText(1, "");

    type(c.typed);
    if (c.enter)
        pressEnterInSearchBox();
    else
        window->bitbtnSearch->click();
    // Taken straight after the start, before the wait lets the search finish; the pointer tells a
    // started search from a refused one.
    const bool searched = window->SearchThread != nullptr;
    waitForSearchEnd();

    EXPECT_EQ(history(), c.after);
    EXPECT_EQ(searched, c.searched);
    // The box keeps the typed spelling even where the history keeps an older one, as with "foto"
    // against the entry "Foto".
    EXPECT_EQ(fromQ(window->coboSearchFile->currentText()), c.typed);
    if (!c.searched) {
        EXPECT_EQ(window->statusText(1), "Bitte einen Suchbegriff eingeben");
    }
}

// Exactly as many terms as the limit of 10, so one new term must push one out: "neu" goes to the
// front and "e9" drops off the end.
const Lines kTen = {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9"};

// Duplicates are compared without regard to case for plain letters only. "foto" finds "Foto" and
// leaves the list alone, whereas "ärger" and "Ärger" count as two terms and stand side by side.
// "Fotos" is new because the whole term is compared, not its beginning.
INSTANTIATE_TEST_SUITE_P(
    Rules, SearchHistory,
    ::testing::Values(
        HistoryCase{"DuplicateIgnoringCase", 10, {"Foto"}, "foto", true, {"Foto"}, true},
        HistoryCase{"NewTermFirst", 10, {"Foto"}, "Fotos", true, {"Fotos", "Foto"}, true},
        HistoryCase{"UmlautsKeepTheirCase", 10, {"Ärger"}, "ärger", true, {"ärger", "Ärger"}, true},
        HistoryCase{"LimitPushesOutTheOldest",
                    10,
                    kTen,
                    "neu",
                    true,
                    {"neu", "e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8"},
                    true},
        HistoryCase{"ButtonDoesNotAdd", 10, {"Foto"}, "song", false, {"Foto"}, true},
        HistoryCase{"EnterOnAnEmptyBox", 10, {"Foto"}, "", true, {"Foto"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowSearch, TypingEnablesTheButtonAndLeavingTheBoxSetsTheHistoryCommands) {
    addCatalogue("Musik", songs(1));
    open();
    struct Step {
        const char* text;
        bool enabled;
        const char* hint;
    };
    // The empty text comes second on purpose of the state it leaves: the part with real focus
    // changes starts from an empty box and a disabled button.
    for (const Step& s : {Step{"a", true, "Dateisuche starten"},
                          Step{"", false, "Zuerst einen Suchbegriff eingeben"}}) {
        SCOPED_TRACE(s.text);
        type(s.text);
        EXPECT_EQ(window->bitbtnSearch->isEnabled(), s.enabled);
        EXPECT_EQ(window->bitbtnSearch->toolTip(), toQ(s.hint));
        EXPECT_EQ(window->pomDeleteActiveEntry->isEnabled(), s.enabled);
    }

    showAndActivate();
    // The round without history has to run first, since the search in the second round puts "Foto"
    // into the same window's history.
    for (const bool withHistory : {false, true}) {
        SCOPED_TRACE(withHistory);
        if (withHistory) {
            searchWithEnter("Foto");
            // Empties the box through the keyboard after the search. The history now has an entry
            // while the box has no text, so the clear commands and the search button must come out
            // differently.
            QTest::keyClick(window->coboSearchFile, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(window->coboSearchFile, Qt::Key_Backspace);
            ASSERT_EQ(history(), Lines{"Foto"});
        }
        // The box must have the focus before it can lose it; going on to the filter box is the
        // focus-out that sets the history commands.
        focus(window->coboSearchFile);
        focus(window->fcbSearchFile);
        EXPECT_EQ(window->sbtnClearSearchHistory->isEnabled(), withHistory);
        EXPECT_EQ(window->pomClearSearchHistory->isEnabled(), withHistory);
        EXPECT_FALSE(window->bitbtnSearch->isEnabled());
        // Leaving the box sets a third hint, different from both hints shown while typing,
        // although the button stays disabled.
        EXPECT_EQ(window->bitbtnSearch->toolTip(), toQ("Datei in den Archiven suchen"));
    }
}

// The box searches exactly what was typed, through real keys and focus changes: no
// completion from the history, no history entry in the text's place when the focus
// leaves, and the history commands follow every focus-out.
struct TypedCase {
    // One keyboard sequence: start with a stored history, type, optionally leave and return, press
    // Enter, then leave again.
    const char* name;
    // Written to history.ini before the window opens, newest first.
    Lines history;
    const char* typed;
    bool leaveAndComeBack;  // the focus leaves the box and returns before Enter
    const char* searched;   // the worker's term (lower-cased, between blanks)
    Lines historyAfter;
};

class TypedTerm : public MainWindowSearch, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedTerm, IsSearchedAsTypedAndLeavingEnablesClearing) {
    const TypedCase& c = GetParam();
    std::string saved;
    for (std::size_t i = 0; i < c.history.size(); ++i)
        saved += "Search" + std::to_string(i) + "=" + c.history[i] + "\r\n";
    programDir.write("history.ini", "[SearchHistory]\r\n" + saved);
    writeOptions("SaveHistory=1\r\n");
    addCatalogue("Urlaub", {"[D] Urlaub 2020.jpg", "[D] ärger.txt"});
    open();
    showAndActivate();
    // Before any focus change the button already follows the history that was loaded at start-up.
    EXPECT_EQ(window->sbtnClearSearchHistory->isEnabled(), !c.history.empty());

    focus(window->coboSearchFile);
    typeKeys(window->coboSearchFile, toQ(c.typed));
    // With "Urlaub 2020" in the history, a completing combo box would show more than the typed
    // "Urlaub" here.
    EXPECT_EQ(fromQ(window->coboSearchFile->currentText()), c.typed);
    if (c.leaveAndComeBack) {
        // Leaving is the moment when an editable combo box may swap the text for an entry that
        // differs only in case, here "ärger" for "Ärger". Nothing has been searched yet, so with
        // an empty history the clear button must still be off.
        focus(window->fcbSearchFile);
        EXPECT_EQ(fromQ(window->coboSearchFile->currentText()), c.typed);
        EXPECT_EQ(window->sbtnClearSearchHistory->isEnabled(), !c.history.empty());
        focus(window->coboSearchFile);
    }
    QTest::keyClick(window->coboSearchFile, Qt::Key_Return);
    ASSERT_TRUE(window->SearchThread);
    EXPECT_EQ(window->SearchThread->FSearchTerm, c.searched);
    waitForSearchEnd();
    EXPECT_EQ(fromQ(window->coboSearchFile->currentText()), c.typed);

    // By now Enter has added the term, so this second focus-out has to enable the clear commands
    // in every case, including the one that began with no history.
    focus(window->fcbSearchFile);
    EXPECT_EQ(fromQ(window->coboSearchFile->currentText()), c.typed);
    EXPECT_EQ(history(), c.historyAfter);
    EXPECT_TRUE(window->sbtnClearSearchHistory->isEnabled());
    EXPECT_TRUE(window->pomClearSearchHistory->isEnabled());
    EXPECT_TRUE(window->bitbtnSearch->isEnabled());
}

// In the first case the typed "Urlaub" is only the beginning of the stored "Urlaub 2020"; it must
// be searched as it stands and become an entry of its own.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TypedTerm,
    ::testing::Values(
        TypedCase{"NoCompletionFromTheHistory",
                  {"Urlaub 2020"},
                  "Urlaub",
                  false,
                  " urlaub ",
                  {"Urlaub", "Urlaub 2020"}},
        TypedCase{
            "FocusOutKeepsTheUmlautsCase", {"Ärger"}, "ärger", true, " ärger ", {"ärger", "Ärger"}},
        TypedCase{"EveryFocusOutSetsTheHistoryCommands", {}, "Foto", true, " foto ", {"Foto"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A history term with blanks around it comes back from the history file as it was.
TEST_F(MainWindowSearch, HistoryTermsKeepTheirBlanks) {
    writeOptions("SaveHistory=1\r\n");
    addCatalogue("Musik", songs(1));
    open();
    // Each term goes to the front, so adding " foo " and then "bar" gives the order bar, " foo "
    // expected after loading.
    window->AddNewSearchTerm(" foo ");
    window->AddNewSearchTerm("bar");
    SaveSearchHistory();
    // Takes the entries out of the box, so what is compared below must come from the saved file.
    window->coboSearchFile->clear();
    LoadSearchHistory();
    EXPECT_EQ(history(), (Lines{"bar", " foo "}));
}

// "Ja" returns to the list with everything emptied; "Nein" and closing change nothing. The
// commands are there once a searched term is in the history and the focus has left the box.
TEST_F(MainWindowSearch, ClearingTheHistoryAsksFirst) {
    addCatalogue("Musik", songs(2));
    // The number is the index of the chosen button in {"Ja", "Nein"}: 0 clears, 1 declines, and -1
    // stands for closing the dialog. Each round opens the window anew and searches again.
    for (const int answer : {1, -1, 0}) {
        SCOPED_TRACE(answer);
        open();
        showAndActivate();
        searchWithEnter("song");
        focus(window->fcbSearchFile);
        // Fatal because a disabled action ignores trigger() and a disabled button ignores the
        // click; the missing question would then be misleading.
        ASSERT_TRUE(window->sbtnClearSearchHistory->isEnabled());
        ASSERT_TRUE(window->pomClearSearchHistory->isEnabled());
        // Drops what start-up and search recorded, so the question must be the one and only call.
        dialogs.calls.clear();
        dialogs.questionAnswers = {answer};

        // The menu command and the button lead to the same question; "Nein" is given through the
        // menu, the other two answers through the button.
        if (answer == 1)
            window->pomClearSearchHistory->trigger();
        else
            QTest::mouseClick(window->sbtnClearSearchHistory, Qt::LeftButton);

        ASSERT_TRUE(test::oneCall(
            dialogs.calls,
            test::questionCall("Warnung", "Soll die History wirklich gelöscht werden?",
                               MessageIcon::Warning, {"Ja", "Nein"})));
        if (answer != 0) {
            EXPECT_EQ(history(), Lines{"song"});
            EXPECT_EQ(shownLines().size(), 2u);
            EXPECT_FALSE(window->memSearchResults->isHidden());
            continue;
        }
        // After "Ja" the history, the box and the result lines are all empty, and both clear
        // commands are off without a further focus change.
        EXPECT_TRUE(history().empty());
        EXPECT_EQ(window->coboSearchFile->currentText(), QString());
        EXPECT_EQ(window->searchResultsModel->rowCount(), 0);
        EXPECT_FALSE(window->sbtnClearSearchHistory->isEnabled());
        EXPECT_FALSE(window->pomClearSearchHistory->isEnabled());
        EXPECT_TRUE(window->sptbtnBackToArchivList->isEnabled());
        expectListView(1);
    }
}

// A deletion from the fixed history "Foto", "Musik", with the entry named either by typing or by
// picking.
struct DeleteCase {
    const char* name;
    const char* typed;
    int picked;                  // entry picked in the drop-down list, -1 none
    bool offered;                // the command is enabled
    std::optional<Lines> after;  // nothing: no change (and the warning when offered)
};

class DeleteHistoryEntry : public MainWindowSearch,
                           public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteHistoryEntry, RemovesTheSelectedOrMatchingEntry) {
    const DeleteCase& c = GetParam();
    writeOptions("SaveHistory=1\r\n");
    programDir.write("history.ini", "[SearchHistory]\r\nSearch0=Foto\r\nSearch1=Musik\r\n");
    addCatalogue("Musik", songs(1));
    open();
    EXPECT_TRUE(window->sbtnClearSearchHistory->isEnabled());
    // Picking from the list makes the entry current, which also puts its text into the box; index
    // 0 is "Foto".
    if (c.picked >= 0)
        window->coboSearchFile->setCurrentIndex(c.picked);
    else
        type(c.typed);
    dialogs.calls.clear();

    EXPECT_EQ(window->pomDeleteActiveEntry->isEnabled(), c.offered);
    // Triggered even when the command is disabled. Qt then emits nothing, so the empty box must
    // give neither a deletion nor a warning.
    window->pomDeleteActiveEntry->trigger();

    if (!c.after) {
        if (c.offered)
            ASSERT_TRUE(test::oneStartDialog(dialogs.calls, "Fehler!",
                                             "Es wurde kein Eintrag ausgewählt.", diWarning, dbOK));
        else
            EXPECT_TRUE(dialogs.calls.empty());
        EXPECT_EQ(history(), (Lines{"Foto", "Musik"}));
        return;
    }
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(history(), *c.after);
    EXPECT_EQ(window->coboSearchFile->currentText(), QString());
    const std::string saved = programDir.read("history.ini");
    // The file is checked without an explicit save, so the deletion itself has to write it. The
    // entry that stays is renumbered: after "Foto" is deleted, "Musik" moves from Search1 to
    // Search0 and no Search1 line may remain.
    EXPECT_NE(saved.find("Search0=" + c.after->front() + "\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Search1="), std::string::npos) << saved;
    EXPECT_TRUE(window->sbtnClearSearchHistory->isEnabled());
}

// "mUSIK" matches "Musik" because case is ignored, but "Fotos" does not match "Foto": the whole
// entry has to agree, and the user gets a warning instead.
INSTANTIATE_TEST_SUITE_P(
    Entries, DeleteHistoryEntry,
    ::testing::Values(DeleteCase{"TypedInOtherCase", "mUSIK", -1, true, Lines{"Foto"}},
                      DeleteCase{"PickedFromTheList", "", 0, true, Lines{"Musik"}},
                      DeleteCase{"NoMatch", "Fotos", -1, true, std::nullopt},
                      DeleteCase{"EmptyBox", "", -1, false, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowSearch, DeletingTheLastEntryDisablesClearing) {
    writeOptions("SaveHistory=1\r\n");
    programDir.write("history.ini", "[SearchHistory]\r\nSearch0=Foto\r\n");
    addCatalogue("Musik", songs(1));
    open();
    ASSERT_TRUE(window->sbtnClearSearchHistory->isEnabled());
    // Matches the stored "Foto" in spite of the small letter, which leaves the history empty after
    // the deletion.
    type("foto");
    ASSERT_TRUE(window->pomDeleteActiveEntry->isEnabled());
    window->pomDeleteActiveEntry->trigger();
    EXPECT_TRUE(history().empty());
    EXPECT_FALSE(window->sbtnClearSearchHistory->isEnabled());
}

TEST_F(MainWindowSearch, TypeGroupFiltersTheRawHitsAfterASearch) {
    addMixedCatalogue();
    open();
    window->cbSearchFolders->setChecked(true);
    searchFor("song");
    ASSERT_EQ(shownLines(), kMixedWithFolders);

    struct Step {
        int group;
        Lines shown;
    };
    // Pictures are told by their last extension without regard to case: ".JPG" and ".webp" stay,
    // "song.png.bak" and the folder line go. Pictures and texts share no line, so the step from
    // group 2 to group 1 gives a result only if the filter starts from the raw hits and not from
    // the lines on show.
    const Step steps[] = {
        {2,
         {"[\"E: Urlaub\"] E:\\Bilder\\Italien song 2020\\strand song.JPG",
          "[\"E: Urlaub\"] E:\\Bilder\\song.webp"}},
        {1, {"[\"E: Urlaub\"] E:\\Bilder\\Italien song 2020\\song.txt"}},
        {0, kMixedWithFolders},
        {-1, kMixedWithFolders},  // no group chosen: everything
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.group);
        window->fcbSearchFile->setCurrentIndex(s.group);
        EXPECT_EQ(shownLines(), s.shown);
        // The count stays at 6 even when one or two lines are shown; changing the group after the
        // search does not recount.
        EXPECT_EQ(window->statusText(0), "Gefundene Dateien: 6");
    }
}

TEST_F(MainWindowSearch, TypeGroupChosenDuringASearchAppliesAtTheHandOver) {
    addMixedCatalogue();
    open();
    // Without folders there are five raw hits, and the result lines carry the bare file name
    // instead of the full path.
    window->cbSearchFolders->setChecked(false);
    type("song");
    window->bitbtnSearch->click();
    window->fcbSearchFile->setCurrentIndex(2);
    // Choosing a group during the search fills nothing in by itself; the choice takes effect when
    // the hits are handed over.
    EXPECT_EQ(window->searchResultsModel->rowCount(), 0);
    waitForSearchEnd();

    EXPECT_EQ(shownLines(),
              (Lines{"[\"E: Urlaub\"] strand song.JPG", "[\"E: Urlaub\"] song.webp"}));
    // Here the count is that of the filtered lines, 2, while all 5 raw hits are kept for a later
    // change of the group.
    EXPECT_EQ(window->statusText(0), "Gefundene Dateien: 2");
    EXPECT_EQ(window->slRohTreffer.size(), 5u);
}

// Going back to the list while the hits arrive: the rest still fills the hidden view, the
// ending leaves the list's panels alone, and the raw hits serve the type filter later.
TEST_F(MainWindowSearch, BackToTheListDuringASearch) {
    // 500 songs and one picture give the 501 rows expected at the end; the picture is the single
    // line left when the filter is set to group 2.
    addCatalogue("Musik", songs(500));
    addCatalogue("Bilder", {"[D] song.jpg"});
    open();
    window->cbSearchFolders->setChecked(false);
    type("song");
    bool done = false;
    // The first inserted rows show that hits are arriving. The click is put off with a zero timer
    // so that the view is not switched from inside the model's own signal, and `done` keeps later
    // insertions from clicking again.
    QObject::connect(window->searchResultsModel, &QAbstractItemModel::rowsInserted, window.get(),
                     [&] {
                         if (!done) {
                             done = true;
                             QTimer::singleShot(0, window.get(),
                                                [&] { window->sptbtnBackToArchivList->click(); });
                         }
                     });
    window->bitbtnSearch->click();
    waitForSearchEnd();

    // The end of the search must not write its hit count or end message over the list's status
    // texts.
    expectListView(2);
    EXPECT_EQ(window->coboSearchFile->currentText(), QString());
    EXPECT_EQ(window->searchResultsModel->rowCount(), 501);
    EXPECT_EQ(caption(), "Datei&suche");
    EXPECT_FALSE(SearchActive.load());

    // Filtering works on the hidden view as well, and it must not bring that view back to the
    // front.
    window->fcbSearchFile->setCurrentIndex(2);
    EXPECT_EQ(shownLines(), Lines{"[\"E: Bilder\"] song.jpg"});
    EXPECT_TRUE(window->memSearchResults->isHidden());
}

TEST_F(MainWindowSearch, SelectedResultLinesAreCopied) {
    addCatalogue("Musik", songs(5));
    open();
    window->cbSearchFolders->setChecked(false);
    searchFor("song");
    window->memSearchResults->setFocus();
    QItemSelectionModel* sel = window->memSearchResults->selectionModel();
    const auto row = [&](int r) { return window->searchResultsModel->index(r, 0); };
    // Row 3 is selected before row 1, yet the clipboard must have them in row order, song1 before
    // song3.
    sel->select(row(3), QItemSelectionModel::Select);
    sel->select(row(1), QItemSelectionModel::Select);

    pressKey(window->memSearchResults, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(fromQ(QApplication::clipboard()->text()),
              "[\"E: Musik\"] song1.mp3\n[\"E: Musik\"] song3.mp3");

    pressKey(window->memSearchResults, Qt::Key_A, Qt::ControlModifier);
    pressKey(window->memSearchResults, Qt::Key_C, Qt::ControlModifier);
    const Lines all = shownLines();
    std::string joined;
    // Line feeds stand between the lines only; the copied text has none at its end.
    for (const std::string& l : all)
        joined += (joined.empty() ? "" : "\n") + l;
    EXPECT_EQ(fromQ(QApplication::clipboard()->text()), joined);
}

TEST_F(MainWindowSearch, EscWithoutASearchIsConsumedAndChangesNothing) {
    addCatalogue("Musik", songs(1));
    open();
    // A marker text: a cancel message or a cleared panel after Esc would replace it.
    window->setStatusText(1, "bleibt");
    pressEscInWindow();
    EXPECT_EQ(window->statusText(1), "bleibt");
    EXPECT_FALSE(window->SearchThread);
}

}  // namespace
}  // namespace sorvinex
