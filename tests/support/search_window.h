/*
 * Drives a search through the real main window as a user would. SetUp prepares the catalogue
 * folder and the options; a test then adds catalogues and calls open, and until that call the
 * window pointer is null and the helpers that use it must not run. searchFor types a term, clicks
 * the search button and processes events until the worker thread has finished. After that the
 * result lines, the search box's history and the button's caption can be read from the window.
 */
#pragma once
// A main window over catalogues in a temporary folder, with helpers to search in it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QWindow>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/config/debug_log.h"
#include "core/config/options_store.h"
#include "core/config/search_history.h"
#include "support/sandbox.h"
#include "ui/app/main_window.h"
#include "ui/kit/qt_text.h"
#include "ui/search/search_results_view.h"
#include "ui/search/search_thread.h"

namespace sorvinex::test {

class SearchWindowTest : public SandboxTest {
protected:
    std::unique_ptr<TfrmMain> window;

    void SetUp() override {
        std::filesystem::create_directories(catalogues);
        writeOptions("");
    }
    // Destroys the window while the fixture's other members still exist.
    void TearDown() override { window.reset(); }

    void open() { window = std::make_unique<TfrmMain>(std::vector<std::string>{}); }

    // A catalogue of drive "E: <name>" rooted at "E:\" with the given entry lines.
    std::string addCatalogue(const std::string& name, const std::vector<std::string>& entries) {
        // The empty line separates the header from the entries; lines end in CRLF.
        std::string text = "[Drive] E: " + name + "\r\n[Root] E:\\\r\n\r\n";
        for (const std::string& e : entries)
            text += e + "\r\n";
        return programDir.write("catalogues/" + name + ".sorvx", text);
    }
    // `count` file lines "[D] Musik\song<i>.mp3".
    static std::vector<std::string> songs(int count) {
        std::vector<std::string> lines;
        // Numbering starts at 0, so songs(2) gives song0.mp3 and song1.mp3.
        for (int i = 0; i < count; ++i)
            lines.push_back("[D] Musik\\song" + std::to_string(i) + ".mp3");
        return lines;
    }

    void type(const std::string& text) { window->coboSearchFile->setEditText(toQ(text)); }
    void pressKey(QObject* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        // sendEvent delivers at once, so the key has been handled on return and the event may live
        // on the stack.
        QApplication::sendEvent(target, &press);
    }
    void pressEnterInSearchBox() { pressKey(window->coboSearchFile, Qt::Key_Return); }
    // Esc as the window sees it first.
    void pressEscInWindow() {
        // A widget has no window handle before its native window exists, so the window must have
        // been shown first.
        ASSERT_NE(window->windowHandle(), nullptr);
        pressKey(window->windowHandle(), Qt::Key_Escape);
    }

    // Serves the worker until the search has ended and its thread is gone.
    void waitForSearchEnd() {
        QElapsedTimer clock;
        clock.start();
        // Both conditions are needed: the search can count as ended while its thread is still
        // finishing. A null SearchThread counts as gone.
        while (window->searchRunning() ||
               (window->SearchThread && !window->SearchThread->isFinished())) {
            // Turns a hanging search into a failure after 60 seconds. The assertion leaves only
            // this function, and the caller goes on.
            ASSERT_LT(clock.elapsed(), 60000) << "the search did not end";
            // Events queued for the window's thread run only here, as the test itself occupies
            // that thread.
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
    }
    void searchFor(const std::string& term) {
        type(term);
        window->bitbtnSearch->click();
        waitForSearchEnd();
    }

    std::vector<std::string> shownLines() const {
        std::vector<std::string> lines;
        const SearchResultsModel& m = *window->searchResultsModel;
        for (int i = 0; i < m.rowCount(); ++i)
            lines.emplace_back(m.line(i));
        return lines;
    }
    std::vector<std::string> history() const {
        std::vector<std::string> items;
        for (int i = 0; i < window->coboSearchFile->count(); ++i)
            items.push_back(fromQ(window->coboSearchFile->itemText(i)));
        return items;
    }
    std::string caption() const { return fromQ(window->bitbtnSearch->text()); }
};

}  // namespace sorvinex::test
