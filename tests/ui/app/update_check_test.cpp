// The update check against a local HTTPS server, and the update window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <functional>

#include "core/app/update_rules.h"
#include "core/config/ini_file.h"
#include "core/config/options_store.h"
#include "core/util/text.h"
#include "support/fake_main_window.h"
#include "support/https_test_server.h"
#include "support/recording_opener.h"
#include "support/sandbox.h"
#include "support/under_wine.h"
#include "ui/app/main_window_link.h"
#include "ui/app/update_fetch.h"
#include "ui/app/update_window.h"
#include "ui/kit/opener.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {
namespace {

using test::httpReply;
using test::HttpsTestServer;
using test::RecordingOpener;

using test::ServedReply;

// Runs the manual and the automatic update check over real HTTPS requests to a local server. The
// check fetches the published date, compares it with the program's own date and ends in the update
// window, an "up to date" box or a failure box. The fixture points the global fetch settings and
// the date source at its own members, so a test can still change these after SetUp. The outcome is
// read from the recorded dialogs, the count of modal runs and the requests that reached the
// server.
constexpr const char* kVersionPath = "/downloads/version.dat";

// Wine's Schannel does not complete a TLS handshake as a server: the local HTTPS server cannot
// answer there (a server that never answers, or is cut off, still can be tested).
#define SKIP_UNDER_WINE_WITHOUT_TLS_SERVER()                                                \
    if (test::underWine())                                                                  \
    GTEST_SKIP() << "Wine's Schannel does not complete TLS handshakes as a server, so the " \
                    "test's local HTTPS server cannot answer"

// The order of the members matters: window holds on to main, so main is declared first and
// destroyed last.
class UpdateCheckBase : public test::SandboxTest {
protected:
    HttpsTestServer server;
    UpdateFetchSettings settings;
    test::FakeMainWindow main;
    TfrmUpdate window{main};
    // Read through the date source at each check, so a test may change it at any time before the
    // call.
    std::string ownDate = "04.03.2024";

    void SetUp() override {
        programDir.write("options.ini", "[Options]\r\nStartscreen=0\r\n");
        // These globals keep their values between tests; a date left by an earlier test would
        // spoil the check that a failure leaves AktuelleVersion empty.
        ProgrammVersion.clear();
        AktuelleVersion.clear();
        settings.baseAddress = server.baseAddress();
        settings.caCertificates = test::testCa();
        // Short, because the server that never answers costs this whole time.
        settings.timeoutMs = 1500;
        // The address is kept, not a copy: what a case changes in settings later, such as the
        // certificates, still takes effect.
        setUpdateFetchSettings(&settings);
        setProgramDateSource([this] { return ownDate; });
        main.window.show();
    }
    // Both globals refer to members of this fixture and must be cleared before it is destroyed.
    void TearDown() override {
        setUpdateFetchSettings(nullptr);
        setProgramDateSource(nullptr);
    }

    // Picks out the failure boxes by headline, leaving out boxes of other kinds.
    std::vector<test::DialogCall> failures() const {
        std::vector<test::DialogCall> out;
        for (const auto& c : dialogs.calls)
            if (c.headline == "Fehler bei Updatesuche")
                out.push_back(c);
        return out;
    }
};

enum class Outcome { Window, UpToDate, Failure };

// arrange runs after SetUp and may change both the server's replies and the client's settings.
// failureText is looked at only for Outcome::Failure.
struct ServerCase {
    const char* name;
    std::function<void(HttpsTestServer&, UpdateFetchSettings&)> arrange;
    const char* ownDate;
    Outcome outcome;
    const char* failureText;  // part of the failure's text
};

class UpdateCheckAgainstServer : public UpdateCheckBase,
                                 public ::testing::WithParamInterface<ServerCase> {};

TEST_P(UpdateCheckAgainstServer, ManualCheck) {
    SKIP_UNDER_WINE_WITHOUT_TLS_SERVER();
    const ServerCase& c = GetParam();
    ownDate = c.ownDate;
    c.arrange(server, settings);
    // Taken down inside the runner, because the main window is visible again by the time the check
    // returns.
    bool mainHiddenWhileShown = false;
    // Runs only when the check opens the window. The texts are fixed, so a case that ends in
    // Outcome::Window needs 04.03.2024 as its own date and 05.03.2024 as the published one.
    main.runner = [&](QDialog& d) {
        mainHiddenWhileShown = main.window.isHidden();
        d.show();
        EXPECT_EQ(fromQ(window.lblProgrammVersion->text()), "Datum Ihrer Version: 04.03.2024");
        EXPECT_EQ(fromQ(window.lblAktuelleVersion->text()),
                  "Veröffentlichungsdatum der neuen Version: 05.03.2024");
        window.bitbtnClose->click();
        return 0;
    };

    manualUpdateCheck(main, window);

    // Whatever the outcome, the user ends with the main window showing and the update window gone.
    EXPECT_FALSE(main.window.isHidden());
    EXPECT_FALSE(window.isVisible());
    switch (c.outcome) {
        case Outcome::Window:
            EXPECT_EQ(main.modalRuns, 1);
            EXPECT_TRUE(mainHiddenWhileShown);
            EXPECT_TRUE(dialogs.calls.empty());
            break;
        case Outcome::UpToDate:
            EXPECT_EQ(main.modalRuns, 0);
            ASSERT_TRUE(test::oneStartDialog(
                dialogs.calls, "Update-Information",
                "Ihre Version ist aktuell!\r\n\r\nAktuelle Version vom: 05.03.2024", diInfo, dbOK));
            break;
        case Outcome::Failure: {
            EXPECT_EQ(main.modalRuns, 0);
            ASSERT_EQ(dialogs.calls.size(), 1u);
            const auto f = failures();
            ASSERT_EQ(f.size(), 1u);
            EXPECT_EQ(f[0].icon, diWarning);
            EXPECT_EQ(f[0].buttons, dbOK);
            // rfind from position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(f[0].text.rfind("Updateprüfung fehlgeschlagen:\r\n\r\n", 0), 0u) << f[0].text;
            EXPECT_NE(f[0].text.find(c.failureText), std::string::npos) << f[0].text;
            // A failed check must leave no published date behind, not even when the file was fine
            // and only the program's own date is unknown.
            EXPECT_EQ(AktuelleVersion, "");
            break;
        }
    }
    // A redirect is never followed.
    EXPECT_LE(server.requests.size(), 1);
}

void serve(HttpsTestServer& s, ServedReply r) {
    s.replies[kVersionPath] = std::move(r);
}

// The published "20240305" reads as 05.03.2024: an own date of 04.03.2024 is older and opens the
// window, 05.03.2024 is equal and does not. NotFound sets no reply for the path. The names become
// part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Replies, UpdateCheckAgainstServer,
    ::testing::ValuesIn(std::vector<ServerCase>{
        {"NewerVersion",
         [](HttpsTestServer& s, UpdateFetchSettings&) { serve(s, httpReply(200, "20240305\r\n")); },
         "04.03.2024", Outcome::Window, ""},
        {"SameVersion",
         [](HttpsTestServer& s, UpdateFetchSettings&) { serve(s, httpReply(200, "20240305\r\n")); },
         "05.03.2024", Outcome::UpToDate, ""},
        {"NotFound", [](HttpsTestServer&, UpdateFetchSettings&) {}, "04.03.2024", Outcome::Failure,
         "Status 404"},
        // Without a date of its own the program cannot tell; any published date would win.
        {"OwnDateUnknown",
         [](HttpsTestServer& s, UpdateFetchSettings&) { serve(s, httpReply(200, "20240305\r\n")); },
         "", Outcome::Failure, "Datum Ihrer Version konnte nicht ermittelt werden"},
        {"RedirectToAValidFile",
         [](HttpsTestServer& s, UpdateFetchSettings& st) {
             // The target holds a valid newer date, so following the redirect would open the
             // window instead of failing.
             serve(s, httpReply(301, "",
                                "Location: " + QByteArray(st.baseAddress.c_str()) +
                                    "/moved/version.dat\r\n"));
             s.replies["/moved/version.dat"] = httpReply(200, "20240305\r\n");
         },
         "04.03.2024", Outcome::Failure, "Status 301"},
        {"EmptyBody",
         [](HttpsTestServer& s, UpdateFetchSettings&) { serve(s, httpReply(200, "")); },
         "04.03.2024", Outcome::Failure, "kein gültiges Datum"},
        {"CaptivePortalPage",
         [](HttpsTestServer& s, UpdateFetchSettings&) { serve(s, httpReply(200, "<html>")); },
         "04.03.2024", Outcome::Failure, "kein gültiges Datum"},
        {"TenMegabytes",
         [](HttpsTestServer& s, UpdateFetchSettings&) {
             // 10 * 1024 * 1024 = 10,485,760 digits, far more than the eight of a date.
             serve(s, httpReply(200, QByteArray(10 * 1024 * 1024, '2')));
         },
         "04.03.2024", Outcome::Failure, "zu groß"},
        {"EndlessBody",
         [](HttpsTestServer& s, UpdateFetchSettings&) {
             // The header announces no length, so the client can notice the size only by counting
             // what arrives.
             serve(s, {ServedReply::Endless, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"});
         },
         "04.03.2024", Outcome::Failure, "zu groß"},
        {"UnknownAuthority",
         [](HttpsTestServer& s, UpdateFetchSettings& st) {
             serve(s, httpReply(200, "20240305\r\n"));
             // The client now accepts only another authority's certificates, so the valid file
             // behind the connection must not be used.
             st.caCertificates = test::otherCa();
         },
         "04.03.2024", Outcome::Failure, "sichere Verbindung"},
        {"ClosedPort",
         [](HttpsTestServer&, UpdateFetchSettings& st) {
             // The probe is destroyed when this function returns, which closes the port before the
             // check connects to it.
             QTcpServer probe;
             probe.listen(QHostAddress::LocalHost);
             st.baseAddress = "https://127.0.0.1:" + std::to_string(probe.serverPort());
         },
         "04.03.2024", Outcome::Failure, "abgelehnt"},
        {"NeverAnswers",
         [](HttpsTestServer& s, UpdateFetchSettings&) {
             // Ends by the timeout set in SetUp.
             serve(s, {ServedReply::Silent, {}});
         },
         "04.03.2024", Outcome::Failure, "Zeitüberschreitung"},
    }),
    [](const ::testing::TestParamInfo<ServerCase>& i) { return std::string(i.param.name); });

using UpdateCheck = UpdateCheckBase;

// Calls the fetch directly. The bound of 4 * 1024 * 1024 = 4,194,304 bytes is generous, because
// the server can pass data on to the network before it learns that the client has gone.
TEST_F(UpdateCheck, EndlessBodyIsCutAfterTheLimit) {
    serve(server, {ServedReply::Endless, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"});
    const VersionFetchResult r = fetchVersionFile(settings);
    EXPECT_FALSE(r.ok);
    // The server stops when the client hangs up; only a little ever went out.
    EXPECT_LT(server.endlessBytesSent, 4 * 1024 * 1024);
}

TEST_F(UpdateCheck, AutomaticCheckRecordsTheDayBeforeTheRequest) {
    SKIP_UNDER_WINE_WITHOUT_TLS_SERVER();
    OptAutoUpdate = true;
    OptUpdateIntervall = 1;
    // A day long past with an interval of 1 makes the check due.
    programDir.write("options.ini", "[Update]\r\nLastUpdate=20000101\r\n");
    // No server answer: a failure, and yet this interval counts as checked.
    automaticUpdateCheck(main, window);
    ASSERT_EQ(failures().size(), 1u);
    const std::string today = formatDateTime(platform::localNow(), "yyyymmdd");
    EXPECT_EQ(IniFile(programDir.file("options.ini")).readString("Update", "LastUpdate", ""),
              today);
    EXPECT_EQ(OptLastUpdate, today);

    // Now the stored day is today, so the check is not due: the counts of failures and requests
    // stay at one.
    automaticUpdateCheck(main, window);
    EXPECT_EQ(failures().size(), 1u);
    EXPECT_EQ(server.requests.size(), 1);
}

// The options written by SetUp hold no LastUpdate, and the check must count as due without it.
TEST_F(UpdateCheck, AutomaticCheckShowsTheWindowWithBothDates) {
    SKIP_UNDER_WINE_WITHOUT_TLS_SERVER();
    OptAutoUpdate = true;
    serve(server, httpReply(200, "20240305\r\n"));
    // Unlike in the manual test the runner returns with the window still open, so the main window
    // stays hidden until the close below.
    main.runner = [&](QDialog& d) {
        EXPECT_TRUE(main.window.isHidden());
        d.show();
        EXPECT_EQ(fromQ(window.lblAktuelleVersion->text()),
                  "Veröffentlichungsdatum der neuen Version: 05.03.2024");
        return 0;
    };
    automaticUpdateCheck(main, window);
    EXPECT_EQ(main.modalRuns, 1);
    window.close();
    EXPECT_FALSE(main.window.isHidden());
}

// The first call is stopped by the switch, the second by today's date in LastUpdate. Neither may
// send a request, so no server answer is needed here.
TEST_F(UpdateCheck, SwitchedOffOrNotDueDoesNothing) {
    OptAutoUpdate = false;
    automaticUpdateCheck(main, window);
    OptAutoUpdate = true;
    programDir.write("options.ini", "[Update]\r\nLastUpdate=" +
                                        formatDateTime(platform::localNow(), "yyyymmdd") + "\r\n");
    automaticUpdateCheck(main, window);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(dialogs.calls.empty());
}

// Every way of closing the update window brings the main window back.
class UpdateWindowClosing : public UpdateCheckBase,
                            public ::testing::WithParamInterface<std::function<void(TfrmUpdate&)>> {
};

TEST_P(UpdateWindowClosing, ShowsTheMainWindowAgain) {
    // Hidden by hand, as a running check leaves it while the update window shows.
    main.window.hide();
    window.show();
    GetParam()(window);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(main.window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Ways, UpdateWindowClosing,
                         ::testing::Values([](TfrmUpdate& w) { w.bitbtnClose->click(); },
                                           [](TfrmUpdate& w) {
                                               // Sent straight to the window, so it arrives whether
                                               // or not the window has the keyboard focus.
                                               QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape,
                                                             Qt::NoModifier);
                                               QApplication::sendEvent(&w, &esc);
                                           },
                                           [](TfrmUpdate& w) { w.close(); }));

TEST_F(UpdateCheck, WindowLayoutAndDownloadLink) {
    // Must exist before the click: it collects the addresses that the window opens.
    RecordingOpener recorder;
    EXPECT_EQ(window.size(), QSize(754, 466));
    EXPECT_EQ(fromQ(window.windowTitle()), "Programm-Update");
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(fromQ(window.lblNeueVersion->text()), "Es gibt eine neue Version von Sorvinex!");
    EXPECT_EQ(fromQ(window.bitbtnDownload->text()), "Downloadseite &aufrufen");
    EXPECT_EQ(fromQ(window.bitbtnClose->text()), "Fenster sch&ließen");
    EXPECT_EQ(fromQ(window.bitbtnDownload->toolTip()), "Laden Sie die neue Version herunter");
    window.show();
    window.bitbtnDownload->click();
    // Opening the download page does not close the window; the user does that.
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(recorder.addresses.size(), 1u);
    // The link is built on the base address of the fetch settings, which is the test server's
    // here.
    EXPECT_EQ(recorder.addresses[0], server.baseAddress() + "/download.html#NewVersion");
    window.close();
}

}  // namespace
}  // namespace sorvinex
