#pragma once
// Qt's own texts (file dialogs, context menus of text fields, standard buttons) in the
// program's language.
class QCoreApplication;

namespace sorvinex {

// Installs Qt's German translations from Qt's translations folder. False when they are
// missing there; Qt's texts then stay English.
bool installQtTranslations(QCoreApplication& app);

}  // namespace sorvinex
