#pragma once
// Qt's own texts (file dialogs, context menus of text fields, standard buttons) in the
// program's language.
class QCoreApplication;
class QTranslator;

namespace sorvinex {

// Installs Qt's German translations from Qt's translations folder and returns them (owned
// by `app`). Nothing when they are missing there; Qt's texts then stay English.
QTranslator* installQtTranslations(QCoreApplication& app);

}  // namespace sorvinex
