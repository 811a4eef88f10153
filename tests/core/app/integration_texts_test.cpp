// The integration's messages on the system they are shown on (Windows under Wine in CI).
#include "core/app/integration_texts.h"

#include <gtest/gtest.h>

namespace sorvinex {
namespace {

#ifdef _WIN32
TEST(IntegrationTexts, WindowsSpeaksOfTheRegistryAndAdministratorRights) {
    EXPECT_EQ(integrationWriteErrorText("Zugriff verweigert"),
              "Fehler bei der Explorer-Integration:\r\nZugriff verweigert\r\n"
              "Bitte starten Sie das Programm mit Administratorrechten.");
    EXPECT_EQ(integrationRemoveErrorText(".svbak"),
              "Konnte den Registry-Schlüssel nicht löschen:\r\n.svbak");
}
#else
// Linux has neither: the per-user files need no rights but a writable folder.
TEST(IntegrationTexts, LinuxSpeaksOfFilesAndTheUserFolder) {
    const std::string written =
        integrationWriteErrorText("Die Datei /x konnte nicht geschrieben werden.");
    const std::string removed = integrationRemoveErrorText("/home/u/.local/share/x.desktop");
    EXPECT_EQ(written,
              "Fehler bei der Explorer-Integration:\r\nDie Datei /x konnte nicht geschrieben "
              "werden.\r\nBitte prüfen Sie die Schreibrechte im User-Verzeichnis.");
    EXPECT_EQ(removed, "Konnte die Datei nicht löschen:\r\n/home/u/.local/share/x.desktop");
}
#endif

}  // namespace
}  // namespace sorvinex
