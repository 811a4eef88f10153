// Makes the user manual: the program's real windows, built as the program builds them over
// a small made-up set of catalogues, are drawn into pictures, and every "@picture:NAME@" of
// the page's template becomes that window's picture, embedded in the one HTML file.
//   manual_shots TEMPLATE OUTPUT.html [PICTURE-FOLDER]
// The pictures are also written to PICTURE-FOLDER when given (to look at them).
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/app/dialogs.h"
#include "core/catalogue/catalogue_ops.h"
#include "core/config/options_store.h"
#include "ui/app/info_window.h"
#include "ui/app/main_window.h"
#include "ui/browser/browser_window.h"
#include "ui/catalogue/comment_dialog.h"
#include "ui/catalogue/read_in_window.h"
#include "ui/catalogue/rename_dialog.h"
#include "ui/config/options_window.h"
#include "ui/kit/message_dialog.h"
#include "ui/kit/qt_dialogs.h"
#include "ui/kit/qt_text.h"
#include "ui/search/search_thread.h"

namespace sorvinex {
namespace {

// Creates missing parent folders first, so callers may name a path in a folder that does not exist
// yet. Truncating leaves no tail of a longer earlier file. The result is false when the file
// cannot be opened or when fewer bytes are taken than were given.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The size is passed along and the file is opened without text mode, so the "\r\n" line ends of
// the catalogues reach the disk unchanged on every platform.
bool writeFile(const std::string& path, const std::string& bytes) {
    return writeFile(toQ(path), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// One pass over the event queue is not enough, since showing a window posts further events and
// short timers. Five rounds, each handling events for about 20 ms at most and then pausing 5 ms,
// give these time to come due.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// The widget must be shown and settled before grab(), so that it is drawn with its final layout.
// It stays visible afterwards; hiding, closing or destroying it is the caller's job. If saving
// yields nothing, the empty array counts as "no picture" in shotOfModal and in run.
QByteArray pngOf(QWidget& w) {
    w.show();
    settle();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    w.grab().save(&buffer, "PNG");
    return bytes;
}

struct Picture {
    QByteArray png;
    QString title;  // the window's caption, which the picture (its inside) lacks
};

Picture shot(QWidget& w) {
    // Drawn before the title is read, so a caption that is set only while the window is being
    // shown is still picked up.
    QByteArray png = pngOf(w);
    return {std::move(png), w.windowTitle()};
}

// Runs `command`, which opens one modal window as the program does (through its own dialogs):
// that window is drawn and then closed by its close box, which is the answer "Abbrechen".
Picture shotOfModal(const std::function<void()>& command) {
    Picture picture;
    // command() blocks while its window is open, so the drawing has to happen from inside that
    // window's own event loop. The timer still ticks there, which is why it is started before the
    // command.
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Ticks before the window appears do nothing, and neither do ticks after the picture is
        // held. The command may therefore open only one window that waits. If it opens none, the
        // returned picture stays empty and run reports it as missing.
        if (!modal || !picture.png.isEmpty())
            return;
        picture = shot(*modal);
        modal->close();
    });
    watch.start();
    command();
    return picture;
}

// Catalogues as a read-in writes them: drive line, root line, comment, the entries.
const char* const kCatalogues[][2] = {
    {"Urlaub 2024",
     "[Drive] E: URLAUB\r\n[Root] /media/benutzer/URLAUB/\r\n[K] Fotos und Filme vom Sommer\r\n"
     "\r\n[V] Fotos\r\n[D] Fotos\\Strand.jpg\r\n[D] Fotos\\Strandkorb.jpg\r\n"
     "[D] Fotos\\Sonnenuntergang.jpg\r\n[V] Filme\r\n[D] Filme\\Am Strand.mp4\r\n"
     "[D] Reiseplan.pdf\r\n"},
    {"Musik-Stick",
     "[Drive] F: MUSIK\r\n[Root] /media/benutzer/MUSIK/\r\n\r\n[V] Jazz\r\n"
     "[D] Jazz\\Strandcafé.mp3\r\n[D] Jazz\\Blue Night.flac\r\n[V] Klassik\r\n"
     "[D] Klassik\\Wassermusik.ogg\r\n"},
    {"Sicherung Dokumente",
     "[Drive] /: \r\n[Root] /home/benutzer/Dokumente/\r\n\r\n[V] Steuer\r\n"
     "[D] Steuer\\Belege 2024.pdf\r\n[V] Briefe\r\n[D] Briefe\\Ärger mit dem Vermieter.odt\r\n"
     "[D] Einkaufsliste.txt\r\n"},
};

// Works in three stages: a temporary program and user folder is filled, the windows are drawn into
// `pictures`, and the template is copied with its placeholders replaced. Returns 2 for missing
// arguments, 1 when a stage fails and 0 when the manual was written.
int run(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: manual_shots TEMPLATE OUTPUT.html [PICTURE-FOLDER]\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString templatePath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[2]);
    const QString pictureFolder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    // An installed program of its own (as the package installs it) with a user folder of
    // its own, so no setting or catalogue of the user is touched.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/Sorvinex-XXXXXX"));
    if (!work.isValid())
        return 1;
    const std::string base = fromQ(work.path());
    const std::string prog = base + "/programm";
    const std::string appData = base + "/benutzer";
    const std::string data = appData + "/Sorvinex/data";
    const std::string source = base + "/Urlaub 2024";
    // Set before setProgramFolder and before the first window is built, so whatever looks these
    // variables up later gets folders below `work`, which are removed with it.
    qputenv("APPDATA", appData.c_str());
    qputenv("XDG_DATA_HOME", (base + "/share").c_str());
    qputenv("XDG_CONFIG_HOME", (base + "/config").c_str());
    writeFile(prog + "/setup.flag", "");
    QDir().mkpath(toQ(data));
    writeFile(appData + "/Sorvinex/options.ini",
              "[Options]\r\nStartscreen=0\r\nShowAdminOptions=1\r\nDataPath=" + data + "\r\n");
    for (const auto& [name, bytes] : kCatalogues)
        writeFile(data + "/" + name + ".sorvx", bytes);
    // The same five files that the "Urlaub 2024" catalogue lists, so the folder given to the
    // read-in window matches it. Their content does not matter for the pictures.
    for (const char* f : {"Fotos/Strand.jpg", "Fotos/Strandkorb.jpg", "Fotos/Sonnenuntergang.jpg",
                          "Filme/Am Strand.mp4", "Reiseplan.pdf"})
        writeFile(source + "/" + f, "x");
    setProgramFolder(prog);
    // The silent dialogs: nothing may wait for an answer while the pictures are made.
    setDialogs(nullptr);

    // Keyed by the placeholder's name. The pattern used below accepts only the letters a to z, so
    // a key needs spellings such as "kontextmenue", without umlauts, digits or hyphens.
    std::map<QString, Picture> pictures;
    auto main = std::make_unique<TfrmMain>(std::vector<std::string>{});
    main->show();
    settle();
    QTreeWidget* list = main->lvDatabases;
    // The rows come from kCatalogues. Row 0 is used here and row 2 further down, and topLevelItem
    // gives null past the last row, so the set must not shrink below three.
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    pictures[QStringLiteral("hauptfenster")] = shot(*main);

    {
        // popup() returns at once, whereas exec() would wait for a choice and the menu could not
        // be drawn from here.
        main->pomListbox->popup(
            list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(0)).center()));
        pictures[QStringLiteral("kontextmenue")] = shot(*main->pomListbox);
        main->pomListbox->hide();
    }
    {
        TfrmReadData readIn(main.get());
        readIn.Directory = source;
        readIn.show();
        settle();
        readIn.lbledtKommentar->setText(toQ("Fotos und Filme vom Sommer"));
        pictures[QStringLiteral("einlesen")] = shot(readIn);
    }
    {
        main->coboSearchFile->setEditText(QStringLiteral("strand"));
        main->bitbtnSearchClick();
        QElapsedTimer clock;
        clock.start();
        // The search reports through the event loop, so events are handled while waiting, until it
        // is no longer running and its thread has finished. After 20 seconds the window is drawn
        // as it stands.
        while (
            (main->searchRunning() || (main->SearchThread && !main->SearchThread->isFinished())) &&
            clock.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        pictures[QStringLiteral("suche")] = shot(*main);
        main->sptbtnBackToArchivListClick();
    }
    {
        TfrmArchivBrowser browser(main.get(), main->StandardDataPath);
        browser.show();
        settle();
        browser.TreeView->expandToDepth(2);
        pictures[QStringLiteral("browser")] = shot(browser);
    }
    {
        const std::string file = data + "/Urlaub 2024.sorvx";
        TfrmComment comment(*main, [file]() -> std::optional<std::string> { return file; });
        pictures[QStringLiteral("kommentar")] = shot(comment);
    }
    {
        TfrmRename rename(*main);
        rename.setCurrentName("Urlaub 2024");
        pictures[QStringLiteral("umbenennen")] = shot(rename);
    }
    {
        // Built directly and shown without a modal loop, so shot() can draw it and nothing waits
        // for an answer.
        TfrmDialogExtra question("Warnung!", deleteQuestionText("Urlaub 2024"), diWarning, dbYesNo,
                                 main.get());
        pictures[QStringLiteral("loeschen")] = shot(question);
    }
    {
        TfrmOptions options(main.get());
        pictures[QStringLiteral("optionen")] = shot(options);
    }
    {
        TfrmInfo info(main.get(), fromQ(main->windowTitle()), list->topLevelItemCount());
        pictures[QStringLiteral("info")] = shot(info);
    }
    {
        // The program's own dialogs for the commands whose questions and notices belong in
        // the manual.
        QtDialogs programDialogs;
        programDialogs.setMainWindowLink(main.get());
        setDialogs(&programDialogs);
        list->setCurrentItem(list->topLevelItem(2));
        list->topLevelItem(2)->setSelected(true);
        pictures[QStringLiteral("aktualisieren")] = shotOfModal([&] { main->pomnuRefreshClick(); });
        pictures[QStringLiteral("sicherung")] = shotOfModal([&] { main->mnuSorvXBackupClick(); });
        // programDialogs ends with this block, so the global pointer to it has to be cleared
        // first.
        setDialogs(nullptr);
    }
    main.reset();
    setDialogs(nullptr);

    QFile in(templatePath);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "manual_shots: cannot read %s\n", argv[1]);
        return 1;
    }
    QString page = QString::fromUtf8(in.readAll());
    static const QRegularExpression placeholder(QStringLiteral("@picture:([a-z]+)@"));
    QString out;
    // End of the last placeholder handled. For "ab@picture:info@cd" the match covers 2 to 16: "ab"
    // is copied, `done` becomes 16, and the final mid(16) adds "cd".
    qsizetype done = 0;
    int missing = 0;
    for (auto it = placeholder.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += page.mid(done, m.capturedStart() - done);
        done = m.capturedEnd();
        const QString name = m.captured(1);
        const auto picture = pictures.find(name);
        // Carries on after a missing picture, so that one run names all of them.
        if (picture == pictures.end() || picture->second.png.isEmpty()) {
            std::fprintf(stderr, "manual_shots: no picture \"%s\"\n", qPrintable(name));
            ++missing;
            continue;
        }
        const QString title = picture->second.title.toHtmlEscaped();
        // Both values go into a single arg() call. With two chained calls, a "%2" inside a window
        // title would be taken for the second placeholder.
        out += QStringLiteral("<figure><img alt=\"%1\" src=\"data:image/png;base64,%2\">")
                   .arg(title.isEmpty() ? name : title,
                        QString::fromLatin1(picture->second.png.toBase64()));
        if (!title.isEmpty())
            out += QStringLiteral("<figcaption>Fenster „%1“</figcaption>").arg(title);
        out += QStringLiteral("</figure>");
        if (!pictureFolder.isEmpty())
            writeFile(pictureFolder + QLatin1Char('/') + name + QStringLiteral(".png"),
                      picture->second.png);
    }
    out += page.mid(done);
    // With a picture missing, writeFile is not reached, and an existing output file keeps its old
    // content.
    if (missing > 0 || !writeFile(outputPath, out.toUtf8()))
        return 1;
    return 0;
}

}  // namespace
}  // namespace sorvinex

int main(int argc, char** argv) {
    return sorvinex::run(argc, argv);
}
