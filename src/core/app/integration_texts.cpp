/*
 * Builds the file-manager integration's error messages; _WIN32 selects the wording at compile
 * time, so each build contains one variant.
 */
#include "core/app/integration_texts.h"

namespace sorvinex {

std::string integrationWriteErrorText(const std::string& error) {
#ifdef _WIN32
    return "Fehler bei der Explorer-Integration:\r\n" + error +
           "\r\nBitte starten Sie das Programm mit Administratorrechten.";
#else
    return "Fehler bei der Explorer-Integration:\r\n" + error +
           "\r\nBitte prüfen Sie die Schreibrechte im User-Verzeichnis.";
#endif
}

// The entry goes on its own line, unaltered, so the user can find it by hand.
std::string integrationRemoveErrorText(const std::string& entry) {
#ifdef _WIN32
    return "Konnte den Registry-Schlüssel nicht löschen:\r\n" + entry;
#else
    return "Konnte die Datei nicht löschen:\r\n" + entry;
#endif
}

}  // namespace sorvinex
