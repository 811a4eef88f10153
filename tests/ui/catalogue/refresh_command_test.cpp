// The refresh as the main window runs it: the locale's order, the busy guard, Esc and close.
#include "ui/catalogue/refresh_command.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "support/file_rights.h"
#include "support/sandbox.h"
#include "support/under_wine.h"
#include "ui/app/main_window.h"

#ifndef _WIN32
#include "support/moved_media.h"
#endif

namespace sorvinex {
namespace {

using test::TempDir;

std::vector<std::string> sortedNames(std::vector<std::string> names) {
    std::vector<TFileEntry> entries;
    for (auto& n : names)
        entries.push_back({n, false, false});
    localeLevelSort()(entries);
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.Name);
    return out;
}

TEST(LocaleLevelSort, IgnoresCaseAndFoldsAccentsInTheUsersLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(sortedNames({"cherry", "Birne", "apfel"}),
              (std::vector<std::string>{"apfel", "Birne", "cherry"}));
    // The read-in order would put "Äpfel" after "zebra" and "Apfel" before "apfel".
    EXPECT_EQ(sortedNames({"zebra", "Äpfel", "apfel", "Apfel", "Birne"}),
              (std::vector<std::string>{"Apfel", "apfel", "Äpfel", "Birne", "zebra"}));
    QLocale::setDefault(before);
}

// The locale as the program takes it from LANG: under C and POSIX (the default of many
// systems and containers) the order ignores case as under German.
TEST(LocaleLevelSort, IgnoresCaseUnderEveryLocale) {
    const QLocale before;
    for (const char* lang : {"C", "POSIX", "C.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(lang);
        QLocale::setDefault(QLocale(QString::fromLatin1(lang)));
        EXPECT_EQ(sortedNames({"Zitrone.txt", "äpfel.txt", "Birne.txt", "apfel.txt"}),
                  (std::vector<std::string>{"apfel.txt", "äpfel.txt", "Birne.txt", "Zitrone.txt"}));
    }
    EXPECT_EQ(QLocale(QStringLiteral("C.UTF-8")).language(), QLocale::C);
    QLocale::setDefault(before);
}

// Small folders are compared directly, large ones through sort keys: a large folder's order,
// cut into small folders, stays the same in each.
TEST(LocaleLevelSort, SmallAndLargeFoldersAgreeOnTheOrder) {
    if (test::underWine())
        GTEST_SKIP() << "Wine's collation keys and its comparison disagree on punctuation "
                        "(Windows documents that they agree)";
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* const parts[] = {"apfel", "Apfel", "Äpfel",  "IMG_",    "img-",
                                 "Übung", "ubung", "straße", "Strasse", "2",
                                 "10",    " ",     ".",      "é",       "E"};
    std::mt19937 rng(5);
    std::vector<std::string> names;
    for (int i = 0; i < 6000; ++i) {
        std::string n;
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k)
            n += parts[rng() % std::size(parts)];
        names.push_back(n);
    }
    const std::vector<std::string> large = sortedNames(names);
    for (std::size_t from = 0; from + 1 < large.size(); from += 1 + rng() % 40) {
        std::vector<std::string> small(large.begin() + static_cast<std::ptrdiff_t>(from),
                                       large.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                           large.size(), from + 2 + rng() % 30)));
        const std::vector<std::string> expected = small;
        std::shuffle(small.begin(), small.end(), rng);
        ASSERT_EQ(sortedNames(small), expected) << "from " << from;
    }
    QLocale::setDefault(before);
}

class MainWindowRefresh : public test::SandboxTest {
protected:
    TempDir tree;

    void SetUp() override {
        writeOptions("SaveDetails=0\r\n");  // names only: the bytes the tests compare
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        for (const char* f : {"cherry", "Birne/kern.txt", "apfel"})
            tree.write(f, "x");
        programDir.write("catalogues/Obst.sorvx",
                         "[Drive] /: \r\n[Root] " + tree.str() + "/\r\n\r\n[D] alt\r\n");
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    std::unique_ptr<TfrmMain> window() {
        auto frm = std::make_unique<TfrmMain>(std::vector<std::string>{});
        frm->show();
        frm->lvDatabases->setCurrentItem(frm->lvDatabases->topLevelItem(0));
        return frm;
    }
    std::string catalogue() const { return programDir.read("catalogues/Obst.sorvx"); }
};

TEST_F(MainWindowRefresh, RewritesTheSelectedCatalogueInTheLocalesOrder) {
    auto frm = window();
    dialogs.questionAnswers = {0};
    frm->pomnuRefresh->trigger();
    EXPECT_EQ(catalogue(),
              "[Drive] /: \r\n[Root] " + tree.str() +
                  "/\r\n[D] apfel\r\n[V] Birne\r\n[D] Birne\\kern.txt\r\n[D] cherry\r\n");
    EXPECT_EQ(dialogs.calls.back().text, "Die Datenbank wurde erfolgreich aktualisiert.");
    EXPECT_FALSE(frm->catalogueWriteActive());
    EXPECT_EQ(frm->statusText(0), "Archive: 1");
}

// A refresh refused after its question leaves no "kann eine Weile dauern" behind: status
// panel 1 is empty again, or holds the refusal's own text; the catalogue stays as it was.
struct RefusedCase {
    const char* name;
    const char* root;  // the catalogue's root line; "@" stands for the source tree
    std::string status;
};

class MainWindowRefreshRefused : public MainWindowRefresh,
                                 public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MainWindowRefreshRefused, StatusTextOfTheStartIsGone) {
    const RefusedCase& c = GetParam();
    if (std::string(c.name) == "UnreadableRoot" && !test::kFolderModesApply)
        GTEST_SKIP() << "a folder's mode does not keep its owner out on Windows";
    std::string root = c.root;
    if (const auto at = root.find('@'); at != std::string::npos)
        root.replace(at, 1, tree.str());
    const std::string label = std::string(c.name) == "OtherMedium" ? "Stick" : "";
    const std::string old = "[Drive] /: " + label + "\r\n[Root] " + root + "\r\n\r\n[D] alt\r\n";
    programDir.write("catalogues/Obst.sorvx", old);
    tree.write("gesperrt/x", "");
    std::filesystem::permissions(tree.path() / "gesperrt", std::filesystem::perms::none);
    test::FileRightsApply rights;
    auto frm = window();
    dialogs.questionAnswers = {0, 1};  // "OK" to the refresh, "Nein" to a second question
    frm->pomnuRefresh->trigger();
    std::filesystem::permissions(tree.path() / "gesperrt", std::filesystem::perms::owner_all);
    EXPECT_GE(dialogs.calls.size(), 2u);  // the question and the refusal
    EXPECT_EQ(frm->statusText(1), c.status);
    EXPECT_EQ(catalogue(), old);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowRefreshRefused,
                         ::testing::ValuesIn(std::vector<RefusedCase>{
                             {"EmptyRoot", "", ""},
                             {"RelativeRoot", "Musik/", ""},
                             {"MissingRoot", "@/weg/", ""},
                             {"UnreadableRoot", "@/gesperrt/", ""},
                             {"OtherMedium", "@/", "Die Datenbank wurde nicht verändert!"},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs `during` once the walk has entered its first folder.
void duringTheWalk(std::function<void()> during) {
    // The first pass of events comes before the walk starts, the next one in it.
    QTimer::singleShot(0, [during] { QTimer::singleShot(0, during); });
}

struct StopCase {
    const char* name;
    bool byClose;
};

class MainWindowRefreshStop : public MainWindowRefresh,
                              public ::testing::WithParamInterface<StopCase> {};

TEST_P(MainWindowRefreshStop, OtherCommandsWaitAndTheOldFileStays) {
    auto frm = window();
    const std::string old = catalogue();
    dialogs.questionAnswers = {0};
    bool ran = false;
    duringTheWalk([&] {
        ran = true;
        EXPECT_TRUE(frm->catalogueWriteActive());
        frm->pomnuCommentClick();
        frm->pomnuRefreshClick();
        frm->bitbtnReadDataClick();
        frm->pomnuRenameFileClick();
        frm->pomnuDeleteFileClick();
        frm->mnuSorvXBackupClick();
        frm->mnuSorvXRestoreClick();
        if (GetParam().byClose) {
            frm->close();
            EXPECT_TRUE(frm->isVisible());  // not before the walk has ended
        } else {
            // The window sees Esc before any control: it asks the walk to stop and is
            // consumed, and the status text stays the walk's.
            frm->setStatusText(1, "bleibt");
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            ASSERT_NE(frm->windowHandle(), nullptr);
            QApplication::sendEvent(frm->windowHandle(), &esc);
            EXPECT_TRUE(frm->refreshState.StopLoading);
            EXPECT_TRUE(esc.isAccepted());
            EXPECT_EQ(frm->statusText(1), "bleibt");
        }
    });
    frm->pomnuRefresh->trigger();
    ASSERT_TRUE(ran);
    EXPECT_EQ(catalogue(), old);
    std::vector<std::string> texts;
    for (const auto& c : dialogs.calls)
        if (c.kind == "startDialog")
            texts.push_back(c.text);
    const std::string wait = "Bitte warten Sie, bis die Aktualisierung des Archivs beendet ist.";
    EXPECT_EQ(texts,
              (std::vector<std::string>{wait, wait, wait, wait, wait, wait, wait,
                                        "Das Aktualisieren wurde vom Benutzer abgebrochen!"}));
    QApplication::processEvents();
    EXPECT_EQ(frm->isVisible(), !GetParam().byClose);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowRefreshStop,
                         ::testing::ValuesIn(std::vector<StopCase>{{"Esc", false},
                                                                   {"CloseBox", true}}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// The main window's refresh on real media moved after the read-in: the right folder or
// none, with the system's mounts, labels and identities. Every question is answered "Ja".
class MainWindowRefreshMovedMedia : public test::SandboxTest,
                                    public ::testing::WithParamInterface<test::MovedCase> {};

TEST_P(MainWindowRefreshMovedMedia, RefreshesFromTheRightFolderOrNone) {
    test::MovedMedia m(GetParam(), test::LoopMedium::Fs::Ext4, 'W');
    if (!m.ready)
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    writeOptions();
    programDir.write("catalogues/Archiv.sorvx", m.catalogue);
    TfrmMain frm(std::vector<std::string>{});
    frm.lvDatabases->setCurrentItem(frm.lvDatabases->topLevelItem(0));
    dialogs.questionAnswers.assign(8, 0);
    frm.pomnuRefresh->trigger();
    const std::string written = programDir.read("catalogues/Archiv.sorvx");
    if (!m.expectedRoot) {
        EXPECT_EQ(written, m.catalogue);
        return;
    }
    EXPECT_NE(written.find("\r\n[Root] " + *m.expectedRoot + "\r\n"), std::string::npos) << written;
    EXPECT_EQ(dialogs.calls.back().text, "Die Datenbank wurde erfolgreich aktualisiert.");
}

INSTANTIATE_TEST_SUITE_P(Cases, MainWindowRefreshMovedMedia,
                         ::testing::ValuesIn(test::allMovedCases()), [](const auto& info) {
                             return std::string(test::movedCaseName(info.param));
                         });
#endif

}  // namespace
}  // namespace sorvinex
