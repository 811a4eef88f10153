// The results list: rows that refer to raw hits, and selecting them with keys and mouse.
#include "ui/search/search_results_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <string>

#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

// Drives the results view with key and mouse events sent straight to it, without the main window.
// The set-up fills the hit list with a thousand numbered lines, lets the model refer to them and
// lays the view out, so that a row's number tells its text. The tests then change the rows, the
// current row or the selection and read the outcome from the model, the scroll bars, the selected
// text or the clipboard.
class SearchResultsViewTest : public ::testing::Test {
protected:
    HitList hits;
    SearchResultsModel model;
    SearchResultsView view;

    void SetUp() override {
        for (int i = 0; i < 1000; ++i)
            hits.append("line " + std::to_string(i));
        model.appendSourceLines(hits, 0, hits.size());
        view.setModel(&model);
        view.resize(300, 200);
        view.show();
        // Forces the layout at once; Qt would otherwise put it off, and the scroll ranges the
        // tests read might not be set yet.
        view.doItemsLayout();
    }
    // Whole rows only, as the division drops a row that is partly cut off: 190 pixels with rows of
    // 20 give 9.
    int visibleRows() const { return view.viewport()->height() / view.rowHeight(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, mods);
        QApplication::sendEvent(&view, &press);
    }
    void click(int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Aims at the middle of the row, counted from the top row in view. With top row 4 and rows
        // of 20 pixels, row 6 is hit at 2 * 20 + 10 = 50. The row must already be scrolled into
        // view.
        const QPointF at(10, (row - view.topRow()) * view.rowHeight() + view.rowHeight() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, mods);
        // The release names the left button as the cause but reports no button as still held down.
        QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, mods);
        QApplication::sendEvent(view.viewport(), &press);
        QApplication::sendEvent(view.viewport(), &release);
    }
    std::string selected() const { return fromQ(view.selectedText()); }
};

TEST_F(SearchResultsViewTest, RowsShowTheirRawLinesAndScrollByRow) {
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(model.data(model.index(7, 0), Qt::DisplayRole).toString(), toQ("line 7"));
    EXPECT_FALSE(model.flags(model.index(7, 0)) & Qt::ItemIsEditable);
    // The bar counts rows, not pixels, and its maximum is the top row at which the last row is
    // fully in view.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1000 - visibleRows());

    hits.append("a much longer line than all of the others before it, wider than the view");
    model.appendSourceLines(hits, 1000, 1001);
    view.doItemsLayout();
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1001 - visibleRows());
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);

    // The list maps rows to hits in the given order: row 0 becomes hit 1000 and row 1 becomes hit
    // 3.
    model.setSourceLines(hits, {1000, 3});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(std::string(model.line(1)), "line 3");
}

// A name that is not valid UTF-8 (another program, another system made it) shows its
// bytes, and Ctrl+C copies what the row shows, not a row of replacement characters.
TEST_F(SearchResultsViewTest, BrokenNamesShowAndCopyTheirBytes) {
    hits.append("[\"E: Stick\"] Fotos\\\xff\xfe-kaputt.bin");
    hits.append("[\"E: Stick\"] Fotos\\caf\xc3\xa9.jpg");
    model.appendSourceLines(hits, 1000, 1002);
    const QString shown = model.data(model.index(1000, 0), Qt::DisplayRole).toString();
    // The two backslashes before xff are the path's own separator and the one that begins the
    // escape.
    EXPECT_EQ(fromQ(shown), "[\"E: Stick\"] Fotos\\\\xff\\xfe-kaputt.bin");
    EXPECT_FALSE(shown.contains(QChar(0xFFFD)));
    EXPECT_EQ(model.data(model.index(1001, 0), Qt::DisplayRole).toString(),
              toQ("[\"E: Stick\"] Fotos\\café.jpg"));

    view.setFocus();
    // Needed before the click, which works out its position from the top row.
    view.scrollTo(model.index(1000, 0));
    click(1000);
    key(Qt::Key_Down, Qt::ShiftModifier);
    // Emptied first so that the comparison cannot pass on text left from an earlier copy.
    QApplication::clipboard()->clear();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              shown + QLatin1Char('\n') + toQ("[\"E: Stick\"] Fotos\\café.jpg"));
}

TEST_F(SearchResultsViewTest, KeysMoveTheCurrentRowKeepItInViewAndSelect) {
    view.setFocus();
    key(Qt::Key_End);
    EXPECT_EQ(view.currentIndex().row(), 999);
    EXPECT_EQ(view.topRow(), 1000 - visibleRows());
    EXPECT_EQ(selected(), "line 999");

    key(Qt::Key_Home);
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_EQ(view.topRow(), 0);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selected(), "line 0\nline 1\nline 2");

    // Without Shift the move starts from the current row 2, so a page of visibleRows() rows ends
    // at 2 + visibleRows().
    key(Qt::Key_PageDown);
    EXPECT_EQ(view.currentIndex().row(), 2 + visibleRows());
    EXPECT_LE(view.currentIndex().row(), view.topRow() + visibleRows() - 1);

    key(Qt::Key_A, Qt::ControlModifier);
    // The size counts ranges, not rows: selecting everything is one range, and its 1000 lines have
    // 999 breaks between them.
    EXPECT_EQ(view.selectionModel()->selection().size(), 1);
    const std::string all = selected();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 999);
}

TEST_F(SearchResultsViewTest, MouseSelectsLikeAList) {
    struct Step {
        int row;
        Qt::KeyboardModifiers mods;
        const char* selection;
    };
    // The steps build on each other: Shift extends from the row clicked before, Ctrl takes row 3
    // out of that range, and a plain click drops the rest.
    const Step steps[] = {
        {2, Qt::NoModifier, "line 2"},
        {5, Qt::ShiftModifier, "line 2\nline 3\nline 4\nline 5"},
        {3, Qt::ControlModifier, "line 2\nline 4\nline 5"},
        {1, Qt::NoModifier, "line 1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.row);
        click(s.row, s.mods);
        EXPECT_EQ(selected(), s.selection);
    }
}

}  // namespace
}  // namespace sorvinex
