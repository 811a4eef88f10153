// Qt's own texts in the program's language: what Qt draws itself (the context menu of every
// text field, the buttons of its dialogs) comes in German once the program's start has
// loaded Qt's translations.
#include "program/qt_translations.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTranslator>
#include <memory>

namespace sorvinex {
namespace {

QStringList menuTexts(QLineEdit& edit) {
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text().section(QLatin1Char('\t'), 0, 0);
    }
    return texts;
}

TEST(QtTranslations, TextFieldMenusAndStandardButtonsSpeakGerman) {
    QLineEdit edit(QStringLiteral("Urlaub"));
    ASSERT_TRUE(menuTexts(edit).contains(QStringLiteral("&Copy")));

    QTranslator* german = installQtTranslations(*qApp);
    ASSERT_NE(german, nullptr) << "Qt's translations (qt6-translations-l10n) are missing";
    const QStringList texts = menuTexts(edit);
    QDialogButtonBox box(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
    const QString open = box.button(QDialogButtonBox::Open)->text();
    const QString cancel = box.button(QDialogButtonBox::Cancel)->text();
    QCoreApplication::removeTranslator(german);
    delete german;

    EXPECT_TRUE(texts.contains(QStringLiteral("&Kopieren")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Alles auswählen")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("&Copy")));
    EXPECT_EQ(open, QStringLiteral("Öffnen"));
    EXPECT_EQ(cancel, QStringLiteral("Abbrechen"));
}

}  // namespace
}  // namespace sorvinex
