// The browser's double-click on a real stick that is mounted at another place than where it
// was read in: the file opens where the stick is now, and the main window says where.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTreeView>
#include <memory>

#include "support/loop_medium.h"
#include "support/moved_media.h"
#include "support/recording_opener.h"
#include "support/sandbox.h"
#include "ui/app/main_window.h"
#include "ui/browser/browser_tree_model.h"
#include "ui/browser/browser_window.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

using test::TempDir;

class BrowserMovedMedium : public test::SandboxTest {
protected:
    TempDir catalogueDir, media;
    test::RecordingOpener opened;

    BrowserMovedMedium() { catalogues = catalogueDir.str(); }

    // Read in under alice's /media folder. Each test has a label of its own: the mount table
    // is the whole system's, and tests run side by side.
    void writeCatalogue(const std::string& label) {
        catalogueDir.write("Urlaub.sorvx", "[Drive] /: " + label + "\r\n[Root] " +
                                               media.file("alice/" + label + "/Urlaub") +
                                               "/\r\n\r\n[V] Tag2\r\n[D] Tag2\\Strand.jpg\r\n");
    }

    std::unique_ptr<TfrmMain> mainWindow(const std::string& label) {
        writeOptions();
        writeCatalogue(label);
        return std::make_unique<TfrmMain>(std::vector<std::string>{});
    }

    void doubleClickStrand(TfrmArchivBrowser& b) {
        doubleClick(b, {"Urlaub", "Tag2", "Strand.jpg"});
    }

    void doubleClick(TfrmArchivBrowser& b, const std::vector<std::string>& names) {
        const BrowserTreeModel& m = *b.model();
        QModelIndex at;
        for (const std::string& t : names) {
            QModelIndex found;
            for (int r = 0; r < m.rowCount(at) && !found.isValid(); ++r)
                if (m.data(m.index(r, 0, at)).toString() == toQ(t))
                    found = m.index(r, 0, at);
            ASSERT_TRUE(found.isValid()) << t;
            at = found;
        }
        b.TreeView->setCurrentIndex(at);
        b.TreeViewDblClick();
    }
};

TEST_F(BrowserMovedMedium, OpensTheFileWhereTheStickIsMountedNow) {
    test::LoopMedium stick(media, "SVXBROWSE1");
    if (!stick.mountAt(media.file("bob/SVXBROWSE1")))
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    media.write("bob/SVXBROWSE1/Urlaub/Tag2/Strand.jpg", "x");
    auto frm = mainWindow("SVXBROWSE1");
    frm->bitbtnArchivBrowserClick();
    QPointer<TfrmArchivBrowser> browser = frm->frmArchivBrowser;
    ASSERT_TRUE(browser);
    doubleClickStrand(*browser);
    EXPECT_EQ(opened.paths,
              std::vector<std::string>{media.file("bob/SVXBROWSE1/Urlaub/Tag2/Strand.jpg")});
    EXPECT_TRUE(dialogs.calls.empty());
    // The catalogue knows only the label: the text claims no more than that.
    EXPECT_EQ(frm->statusText(1),
              "Geöffnet von einem Datenträger mit der Bezeichnung \"SVXBROWSE1\": " +
                  media.file("bob/SVXBROWSE1/Urlaub") + "/");

    // Unmounted: the message of a missing drive, as before.
    stick.unmount();
    opened.paths.clear();
    doubleClickStrand(*browser);
    EXPECT_TRUE(opened.paths.empty());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_NE(dialogs.calls[0].text.find("Evtl. ist das Laufwerk nicht angeschlossen"),
              std::string::npos);
}

TEST_F(BrowserMovedMedium, TwoSticksWithTheLabelGiveAChoice) {
    test::LoopMedium first(media, "SVXBROWSE2"), second(media, "SVXBROWSE2");
    if (!first.mountAt(media.file("bob/SVXBROWSE2")) ||
        !second.mountAt(media.file("bob/SVXBROWSE21")))
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    media.write("bob/SVXBROWSE2/Urlaub/Tag2/Strand.jpg", "1");
    media.write("bob/SVXBROWSE21/Urlaub/Tag2/Strand.jpg", "2");
    auto frm = mainWindow("SVXBROWSE2");
    frm->bitbtnArchivBrowserClick();
    ASSERT_TRUE(frm->frmArchivBrowser);
    dialogs.questionAnswers = {1, 0};  // "Nein" to the first place, "Ja" to the second
    doubleClickStrand(*frm->frmArchivBrowser);
    const auto questions = dialogs.callsOf("question");
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_NE(questions[1].text.find(media.file("bob/SVXBROWSE21/Urlaub") + "/"),
              std::string::npos);
    EXPECT_EQ(opened.paths,
              std::vector<std::string>{media.file("bob/SVXBROWSE21/Urlaub/Tag2/Strand.jpg")});
}

// The double-click opens the file in the right folder or reports it missing: never the
// medium's root for a folder below it, never another medium of the same label, and the
// medium found again when an empty folder stays behind at its old mount point.
class BrowserMovedMediaCases : public BrowserMovedMedium,
                               public testing::WithParamInterface<test::MovedMediaParam> {};

TEST_P(BrowserMovedMediaCases, DoubleClickOpensTheRightFileOrNone) {
    test::MovedMedia m(GetParam().which, GetParam().fs, 'B');
    if (!m.ready)
        GTEST_SKIP() << test::LoopMedium::kSkipReason;
    writeOptions();
    catalogueDir.write("Archiv.sorvx", m.catalogue);
    TfrmMain frm(std::vector<std::string>{});
    frm.bitbtnArchivBrowserClick();
    ASSERT_TRUE(frm.frmArchivBrowser);
    doubleClick(*frm.frmArchivBrowser, {"Archiv", "Foto.jpg"});
    if (m.expectedRoot) {
        EXPECT_EQ(opened.paths, std::vector<std::string>{*m.expectedRoot + "Foto.jpg"});
        EXPECT_TRUE(dialogs.calls.empty());
    } else {
        EXPECT_TRUE(opened.paths.empty()) << opened.paths.front();
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].kind, "startDialog");
        EXPECT_NE(dialogs.calls[0].text.find("existiert nicht"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowserMovedMediaCases, testing::ValuesIn(test::movedMediaParams()),
                         [](const auto& info) { return test::movedMediaParamName(info.param); });

}  // namespace
}  // namespace sorvinex
