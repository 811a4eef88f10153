#pragma once
// Fetches the website's version file over HTTPS. The reply is untrusted: only status 200
// without a redirect, at most a few KiB, and only a body that is a version date count.
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <string>

namespace sorvinex {

struct VersionFetchResult {
    bool ok = false;
    std::string version;  // "YYYYMMDD" when ok
    std::string error;    // the failure's text otherwise
};

// Where and how the version file is fetched. The program uses the website and the
// system's certificate authorities; tests point it at a local server with their own.
struct UpdateFetchSettings {
    std::string baseAddress;
    QList<QSslCertificate> caCertificates;  // empty: the system's
    int timeoutMs = 15000;
};

// The settings in force: the installed test settings, else the program's.
UpdateFetchSettings updateFetchSettings();
// Installs settings for tests (not owned); nullptr restores the program's.
void setUpdateFetchSettings(const UpdateFetchSettings* settings);

// One GET of "/downloads/version.dat" below the base address. Runs a local event loop
// until the reply is complete, refused or timed out.
VersionFetchResult fetchVersionFile(const UpdateFetchSettings& settings);

}  // namespace sorvinex
