#pragma once
// A local HTTPS server for the update tests: QSslServer on 127.0.0.1 with a test-only
// certificate, served from the test's own thread (the client waits in a local event loop).
#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <map>
#include <string>

namespace sorvinex::test {

inline QByteArray readFixture(const char* name) {
    QFile f(QStringLiteral(SORVINEX_TEST_FIXTURES "/tls/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The authority that signed the server's certificate, and one that did not.
inline QList<QSslCertificate> testCa() {
    return QSslCertificate::fromData(readFixture("test-ca.pem"));
}
inline QList<QSslCertificate> otherCa() {
    return QSslCertificate::fromData(readFixture("other-ca.pem"));
}

// How the server answers a request for a path.
struct ServedReply {
    enum Kind {
        Complete,  // `bytes` is the whole answer, then the connection closes
        Endless,   // `bytes` is the head, then body data for as long as the client reads
        Silent     // never answers
    };
    Kind kind = Complete;
    QByteArray bytes;
};

inline ServedReply httpReply(int status, const QByteArray& body, const QByteArray& extra = {}) {
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) +
                   " X\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    return {ServedReply::Complete, r};
}

class HttpsTestServer : public QObject {
public:
    HttpsTestServer() {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(readFixture("server.pem")));
        conf.setPrivateKey(QSslKey(readFixture("server.key"), QSsl::Ec));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(conf);
        connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                serve(s);
        });
        server_.listen(QHostAddress::LocalHost);
    }

    // Answers for request paths; an unknown path gets 404.
    std::map<QByteArray, ServedReply> replies;
    // Request paths in the order they came.
    QList<QByteArray> requests;
    // Body bytes sent by Endless replies.
    qint64 endlessBytesSent = 0;

    std::string baseAddress() const {
        return "https://127.0.0.1:" + std::to_string(server_.serverPort());
    }

private:
    void serve(QTcpSocket* socket) {
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0 || buffer->isEmpty())
                return;
            const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QByteArray path = first.size() > 1 ? first[1] : QByteArray();
            requests.append(path);
            auto it = replies.find(path);
            const ServedReply reply = it != replies.end() ? it->second : httpReply(404, "nope");
            answer(socket, reply);
        });
    }

    void answer(QTcpSocket* socket, const ServedReply& reply) {
        switch (reply.kind) {
            case ServedReply::Silent:
                return;
            case ServedReply::Complete:
                socket->write(reply.bytes);
                socket->disconnectFromHost();
                return;
            case ServedReply::Endless: {
                socket->write(reply.bytes);
                const QByteArray chunk(16 * 1024, 'x');
                // Keeps a few chunks in flight, however long the client listens.
                auto more = [this, socket, chunk] {
                    while (socket->state() == QAbstractSocket::ConnectedState &&
                           socket->bytesToWrite() < 4 * chunk.size()) {
                        socket->write(chunk);
                        endlessBytesSent += chunk.size();
                    }
                };
                connect(static_cast<QSslSocket*>(socket), &QSslSocket::encryptedBytesWritten,
                        socket, more);
                more();
                return;
            }
        }
    }

    QSslServer server_;
};

}  // namespace sorvinex::test
