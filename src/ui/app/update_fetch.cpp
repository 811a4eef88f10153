/*
 * Fetches a small version file with one GET and turns the reply into a version or a German error
 * text. fetchVersionFile holds its caller in a local event loop while signal handlers collect the
 * body and abort the reply on excess size or a passed deadline. The flags these handlers set let
 * outcomeOf tell such aborts from network errors. The settings are a copy of the installed ones or
 * defaults built on each call.
 */
#include "ui/app/update_fetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include "core/app/program_info.h"
#include "core/app/update_rules.h"
#include "ui/kit/qt_text.h"

namespace sorvinex {

namespace {

// Not owned: the object behind it is read on each updateFetchSettings call and must live until
// another pointer or null is installed.
const UpdateFetchSettings* installed = nullptr;

// A German sentence for the user, with the network layer's own words for details.
std::string networkFailureText(const QNetworkReply& reply) {
    std::string text;
    switch (reply.error()) {
        case QNetworkReply::ConnectionRefusedError:
            text = "Die Verbindung zum Server wurde abgelehnt.";
            break;
        case QNetworkReply::HostNotFoundError:
            text = "Der Server wurde nicht gefunden.";
            break;
        case QNetworkReply::SslHandshakeFailedError:
            text = "Die sichere Verbindung zum Server ist fehlgeschlagen.";
            break;
        default:
            text = "Die Verbindung zum Server ist fehlgeschlagen.";
            break;
    }
    return text + "\r\n(" + fromQ(reply.errorString()) + ")";
}

QNetworkRequest versionRequest(const UpdateFetchSettings& settings) {
    QNetworkRequest request(QUrl(toQ(versionFileAddress(settings.baseAddress))));
    // A redirect is an answer of its own (a captive portal, a moved site): never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Bypasses any cache, so an older stored copy cannot pass for the current version.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Asks for an uncompressed body. Setting this header by hand also turns off Qt's own
    // decompression, so the size limit counts the bytes as sent.
    request.setRawHeader("Accept-Encoding", "identity");
    if (!settings.caCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Replaces the default authorities for this request instead of adding to them.
        ssl.setCaCertificates(settings.caCertificates);
        request.setSslConfiguration(ssl);
    }
    // This limit restarts whenever data moves; the deadline timer in fetchVersionFile bounds the
    // whole request, so a slow trickle of bytes ends too.
    request.setTransferTimeout(settings.timeoutMs);
    return request;
}

// What the user learns from the reply once the wait is over; `body` holds what was read.
VersionFetchResult outcomeOf(QNetworkReply& reply, QByteArray& body, bool tooLarge, bool timedOut) {
    // The order of the tests decides the message. An abort for size also leaves
    // OperationCanceledError on the reply, so tooLarge has to be tested before the timeout branch.
    VersionFetchResult result;
    if (!reply.isFinished()) {
        // The loop was left from outside (the program is ending).
        reply.abort();
        result.error = "Die Anfrage wurde abgebrochen.";
    } else if (tooLarge) {
        result.error = "Die Antwort des Servers ist zu groß.";
    } else if (timedOut || reply.error() == QNetworkReply::OperationCanceledError ||
               reply.error() == QNetworkReply::TimeoutError) {
        result.error = "Zeitüberschreitung: der Server hat nicht rechtzeitig geantwortet.";
    } else {
        // The status is tested before the network error because Qt reports a 404 as an error too,
        // and the status text says more. An unfollowed redirect such as 302 ends here as well.
        const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200) {
            result.error = "Der Server antwortete mit Status " + std::to_string(status.toInt());
            const QString phrase =
                reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            if (!phrase.isEmpty())
                result.error += " (" + fromQ(phrase) + ")";
            result.error += ".";
        } else if (reply.error() != QNetworkReply::NoError) {
            result.error = networkFailureText(reply);
        } else if (!status.isValid()) {
            // The reply ended without an error but carries no HTTP status, so its body is not
            // looked at.
            result.error = "Der Server hat keine gültige Antwort gesendet.";
        } else {
            // Picks up bytes that arrived after the last readyRead. Reading up to one byte past
            // the limit is enough to tell a body of exactly the limit, which passes, from a longer
            // one.
            body += reply.read(static_cast<qint64>(kVersionFileMaxBytes) + 1 - body.size());
            if (body.size() > static_cast<qsizetype>(kVersionFileMaxBytes)) {
                result.error = "Die Antwort des Servers ist zu groß.";
            } else if (auto v = versionFromReply(
                           std::string_view(body.constData(), static_cast<size_t>(body.size())))) {
                result.ok = true;
                result.version = *v;
            } else {
                result.error = "Die Versionsdatei enthält kein gültiges Datum.";
            }
        }
    }
    return result;
}

}  // namespace

UpdateFetchSettings updateFetchSettings() {
    if (installed)
        return *installed;
    UpdateFetchSettings s;
    s.baseAddress = websiteBaseAddress();
    return s;
}

void setUpdateFetchSettings(const UpdateFetchSettings* settings) {
    installed = settings;
}

VersionFetchResult fetchVersionFile(const UpdateFetchSettings& settings) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(versionRequest(settings));
    // Only what the limit allows stays in memory, however much the server sends.
    reply->setReadBufferSize(static_cast<qint64>(kVersionFileMaxBytes) + 1);

    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);

    // The flag is set before abort because abort emits finished at once, which quits the loop.
    auto limitExceeded = [&] {
        tooLarge = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        // A declared length over the limit ends the request before the body is read. A missing or
        // smaller length proves nothing, so the readyRead handler counts the real bytes as well.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > static_cast<qint64>(kVersionFileMaxBytes))
            limitExceeded();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Room left up to one byte over the limit: with a limit of 100 and 40 bytes held, 61 more
        // may be read, and the 101st byte triggers the abort.
        const qint64 room = static_cast<qint64>(kVersionFileMaxBytes) + 1 - body.size();
        body += reply->read(room);
        if (body.size() > static_cast<qsizetype>(kVersionFileMaxBytes))
            limitExceeded();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // The one regular way out of the loop: completion, failure and both kinds of abort all end in
    // finished.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(settings.timeoutMs);
    // A reply that is already finished would not emit the signal again, and the loop would have
    // nothing to quit it. User input is held back while waiting, so clicks and keys take effect
    // only after the fetch.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    // The manager takes the reply with it, after the outcome is read.
    return outcomeOf(*reply, body, tooLarge, timedOut);
}

}  // namespace sorvinex
