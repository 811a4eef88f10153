// The results view as assistive technology reads it: a list of result lines with their
// selection, labelled by the caption above it, cheap for a million lines.
#include "ui/search/search_results_accessible.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QItemSelectionModel>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

#include "support/search_window.h"

namespace sorvinex {
namespace {

using test::SearchWindowTest;

// What a reader would report, the view's role and name included.
struct ReadOut {
    QAccessible::Role role;
    std::string name;
    std::vector<std::string> rows;
};

// Walks all children as a screen reader would and checks the links both ways: a row names the list
// as its parent, and the list finds that row at the same index.
ReadOut readOut(QAccessibleInterface& list) {
    ReadOut r{list.role(), fromQ(list.text(QAccessible::Name)), {}};
    for (int i = 0; i < list.childCount(); ++i) {
        QAccessibleInterface* row = list.child(i);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->parent(), &list);
        EXPECT_EQ(list.indexOfChild(row), i);
        r.rows.push_back(fromQ(row->text(QAccessible::Name)));
    }
    return r;
}

class ResultsAccessibility : public SearchWindowTest {
protected:
    void SetUp() override {
        SearchWindowTest::SetUp();
        // Turns accessibility on by hand, as no assistive tool is connected in a test run.
        QAccessible::setActive(true);
    }
    void TearDown() override {
        SearchWindowTest::TearDown();
        // The switch applies to the whole process, so it is set back for the tests that follow.
        QAccessible::setActive(false);
    }
};

TEST_F(ResultsAccessibility, ReadsTheResultLinesOfASearch) {
    addCatalogue("Musik", songs(4));
    open();
    window->show();
    window->cbSearchFolders->setChecked(false);
    searchFor("song");

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->memSearchResults);
    ASSERT_NE(list, nullptr);
    const ReadOut r = readOut(*list);
    EXPECT_EQ(r.role, QAccessible::List);
    EXPECT_EQ(r.name, "Gefundene Dateien:");
    EXPECT_EQ(r.rows,
              (std::vector<std::string>{"[\"E: Musik\"] song0.mp3", "[\"E: Musik\"] song1.mp3",
                                        "[\"E: Musik\"] song2.mp3", "[\"E: Musik\"] song3.mp3"}));
    // The relation leads from the list to the label that describes it, so the related object must
    // be the caption widget itself.
    const auto labels = list->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), window->lblUsedDB);

    // The selection, read and made through the table interface.
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->columnCount(), 1);
    QItemSelectionModel* sel = window->memSearchResults->selectionModel();
    // Row 3 is selected before row 1 on purpose: selectedRows() must answer in ascending order,
    // not in the order of selection.
    sel->select(window->searchResultsModel->index(3, 0), QItemSelectionModel::Select);
    sel->select(window->searchResultsModel->index(1, 0), QItemSelectionModel::Select);
    EXPECT_EQ(table->selectedRows(), (QList<int>{1, 3}));
    EXPECT_EQ(table->selectedRowCount(), 2);
    EXPECT_TRUE(list->child(3)->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    // selectRow adds to the selection instead of replacing it: rows 1 and 3 become 0, 1 and 3, and
    // after unselectRow(3) rows 0 and 1 remain. The view's own selectedText() then proves that the
    // real selection changed.
    EXPECT_TRUE(table->selectRow(0));
    EXPECT_TRUE(table->unselectRow(3));
    EXPECT_EQ(fromQ(window->memSearchResults->selectedText()),
              "[\"E: Musik\"] song0.mp3\n[\"E: Musik\"] song1.mp3");
    QAccessibleTableCellInterface* cell = table->cellAt(1, 0)->tableCellInterface();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->rowIndex(), 1);
    EXPECT_TRUE(cell->isSelected());

    // The focused row is the current one while the view has the focus.
    window->activateWindow();
    window->memSearchResults->setFocus();
    window->memSearchResults->setCurrentIndex(window->searchResultsModel->index(2, 0));
    // A platform may refuse to give the window the focus, so the focused row is checked only when
    // the view has it.
    if (window->memSearchResults->hasFocus()) {
        ASSERT_NE(list->focusChild(), nullptr);
        EXPECT_EQ(list->focusChild()->text(QAccessible::Name), toQ("[\"E: Musik\"] song2.mp3"));
    }

    // Back at the list the caption labels the catalogue list again.
    window->sptbtnBackToArchivList->click();
    EXPECT_EQ(window->lblUsedDB->buddy(), window->lvDatabases);
}

TEST(ResultsAccessibilityScale, AMillionLinesCostNoObjectPerRow) {
    HitList hits;
    for (int i = 0; i < 1000000; ++i)
        hits.append("line " + std::to_string(i));
    SearchResultsModel model;
    SearchResultsView view;
    view.setModel(&model);
    view.resize(300, 200);
    // Appends in blocks of 200 lines, which takes 5000 calls. The end of a range isn't included,
    // and std::min keeps the last one inside the list.
    for (std::size_t from = 0; from < hits.size(); from += 200)
        model.appendSourceLines(hits, from, std::min(hits.size(), from + 200));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    // rowObjects() isn't part of Qt's interface, so the concrete class is needed to count the row
    // objects.
    auto* results = dynamic_cast<SearchResultsAccessible*>(list);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(list->childCount(), 1000000);
    // Counting the children must not create any; an object appears only when its row is asked for.
    EXPECT_EQ(results->rowObjects(), 0u);
    EXPECT_EQ(list->child(999999)->text(QAccessible::Name), toQ("line 999999"));
    // Asking for the same row twice must give the same object, so the count below stays at 1.
    EXPECT_EQ(list->child(999999), list->child(999999));
    EXPECT_EQ(results->rowObjects(), 1u);

    view.selectAll();
    // The whole selection is counted without row objects. Only the query for row 500000 adds one,
    // next to that of row 999999, which makes 2.
    EXPECT_EQ(list->tableInterface()->selectedRowCount(), 1000000);
    EXPECT_TRUE(list->child(500000)->state().selected);
    EXPECT_EQ(results->rowObjects(), 2u);

    // New rows at the end keep the row objects; a new list drops them.
    hits.append("line 1000000");
    // The half-open range from 1000000 to 1000001 adds just the one new line.
    model.appendSourceLines(hits, 1000000, 1000001);
    EXPECT_EQ(results->rowObjects(), 2u);
    // After this, row interfaces fetched earlier must not be used any more, as their objects are
    // dropped with the rows.
    model.clear();
    EXPECT_EQ(results->rowObjects(), 0u);
    EXPECT_EQ(list->childCount(), 0);
}

}  // namespace
}  // namespace sorvinex
