#include "ConnectionRig.h"
#include "api/Connection.h"
#include "api/CounterClient.h"
#include "api/LogFile.h"
#include "api/ReplyBuffer.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(CaptureServer::Reply)
Q_DECLARE_METATYPE(WriteResult::State)

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    void put_data()
    {
        using K = WriteResult::State;
        QTest::addColumn<CaptureServer::Reply>("answer");
        QTest::addColumn<K>("kind");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("buffer");
        QTest::newRow("envelope") << CaptureServer::ok("{ \"ApiReturn\" : { \"code\" : \"OK\", \"id\" : "
                                                       "12,\n\"message\":\"\xC3\xA9t\xC3\xA9\" } }")
                                  << K::Recorded << u"{\"code\":\"OK\",\"id\":12,\"message\":\"été\"}"_s
                                  << QStringList()
                                  << QByteArray("{ \"ApiReturn\" : { \"code\" : \"OK\", \"id\" : "
                                                "12,\r\n\"message\":\"\xC3\xA9t\xC3\xA9\" } }");
        // The buffer's line ends and dropped byte-order mark are those the envelope is read from.
        QTest::newRow("byte-order mark, bare CR")
            << CaptureServer::ok("\xEF\xBB\xBF{\"ApiReturn\":\r{\"code\":\"OK\"}}") << K::Recorded
            << u"{\"code\":\"OK\"}"_s << QStringList() << QByteArray("{\"ApiReturn\":\r\n{\"code\":\"OK\"}}");
        QTest::newRow("refusal by status")
            << CaptureServer::status("HTTP/1.1 500 Internal Server Error", "{\"ApiReturn\":{}}")
            << K::NotYetKnown << QString()
            << QStringList{u"Erreur technique : HTTP/1.1 500 Internal Server Error"_s} << QByteArray("Memo1");
        QTest::newRow("connection lost")
            << CaptureServer::closed() << K::NotYetKnown << QString()
            << QStringList{u"Erreur technique : Le serveur a fermé la connexion sans répondre."_s}
            << QByteArray("Memo1");
    }
    void put()
    {
        QFETCH(CaptureServer::Reply, answer);
        QFETCH(WriteResult::State, kind);
        QFETCH(QString, result);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, buffer);
        QTemporaryDir folder;
        LogFile log(LogFile::pathIn(folder.path() + u"/"_s));
        QVERIFY(log.open().isEmpty());
        ConnectionRig rig(&log);
        rig.server.enqueue(answer);

        const Connection::Sent outcome = rig.connexion->put(u"json_data={\"FidelityMember\":{}}"_s);
        QCOMPARE(outcome.result.state, kind);
        QCOMPARE(outcome.result.envelope, result);
        QCOMPARE(outcome.messages, shown);
        // Every request here reached the server: a failure may have landed.
        QVERIFY(outcome.reply.sent);
        QCOMPARE(rig.buffer.bytes(), buffer);
        QCOMPARE(rig.connexion->client().connectTimeout(), 10000);
        // A failed request leaves no record; a reply is recorded as it is in the buffer.
        QCOMPARE(readAll(log.path()),
                 !outcome.reply.ok ? QByteArray() : "json_data={\"FidelityMember\":{}};" + buffer + "\r\n");
    }

    void putRefusedConnection()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const QString url = u"http://127.0.0.1:"_s + QString::number(probe.serverPort()) + u"/api"_s;
        probe.close();
        ReplyBuffer buffer;
        HttpClient counter(CounterClient::profile());
        Connection connexion(counter, buffer, [url] { return url; });
        const Connection::Sent outcome = connexion.put(u"json_data={}"_s);
        QCOMPARE(outcome.result.state, WriteResult::State::NotRecorded);
        QVERIFY(!outcome.reply.sent);
        QCOMPARE(outcome.messages, QStringList{u"Erreur technique : Erreur de socket n° "_s +
                                               QString::number(ECONNREFUSED) + u"\r\nConnexion refusée."_s});
    }

    void unreadableReply_data()
    {
        QTest::addColumn<CaptureServer::Reply>("answer");
        QTest::newRow("array") << CaptureServer::ok("[]");
        QTest::newRow("empty object") << CaptureServer::ok("{}");
        QTest::newRow("other record") << CaptureServer::ok("{\"FidelityMember\":{}}");
        QTest::newRow("not json") << CaptureServer::ok("<html></html>");
        QTest::newRow("redirected, empty reply")
            << CaptureServer::status("HTTP/1.1 302 Found", "", "Location: /login\r\n");
    }
    void unreadableReply()
    {
        QFETCH(CaptureServer::Reply, answer);
        ConnectionRig rig;
        rig.server.enqueue(answer);
        const Connection::Sent outcome = rig.connexion->put(u"json_data={}"_s);
        QVERIFY(outcome.reply.ok);
        QCOMPARE(outcome.result.state, WriteResult::State::NotYetKnown);
        QVERIFY(outcome.result.processingOver);
        QVERIFY(outcome.result.envelope.isEmpty());
        QCOMPARE(outcome.messages, QStringList{u"Erreur Format Réponse API"_s});
    }

    // The holder copies the counter client's proxy and Authorization once, at its creation, and
    // never sends a Content-Type, even after the counter client's form posts.
    void holderWire()
    {
        ConnectionRig rig;
        rig.counter.client().setCustomHeaders({{"Authorization", "Basic bmV3"}});
        QVERIFY(rig.counter.postform(u"json_data={}"_s).ok);
        rig.server.enqueue(CaptureServer::ok("{\"ApiReturn\":{}}"));
        QCOMPARE(rig.connexion->put(u"json_data={}"_s).result.envelope, u"{}"_s);
        // clang-format off
        const QByteArray expected = "PUT /api HTTP/1.1\r\n"
                                    "Content-Length: 12\r\n"
                                    "Authorization: Basic a2V5OnB3\r\n"
                                    "Host: 127.0.0.1:" + QByteArray::number(rig.server.port()) + "\r\n"
                                    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                                    "Accept-Encoding: identity\r\n"
                                    "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                                    "\r\njson_data={}";
        // clang-format on
        QCOMPARE(rig.server.requests().last(), expected);
    }

    void holderCopiesTheProxy()
    {
        CaptureServer proxy;
        ReplyBuffer buffer;
        HttpClient counter(CounterClient::profile());
        counter.setProxy({u"127.0.0.1"_s, proxy.port(), u"PROXYUS"_s, u"abcd1234"_s});
        Connection connexion(counter, buffer, [] { return u"http://platform.invalid/api"_s; });
        counter.setProxy({});
        proxy.enqueue(CaptureServer::ok("{\"ApiReturn\":{}}"));
        QCOMPARE(connexion.put(u"json_data={}"_s).result.envelope, u"{}"_s);
        QCOMPARE(proxy.requests().size(), 1);
        QVERIFY(proxy.requests().at(0).startsWith("PUT http://platform.invalid/api HTTP/1.1\r\n"));
        QVERIFY(proxy.requests().at(0).endsWith("User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                                                "Proxy-Authorization: Basic UFJPWFlVUzphYmNkMTIzNA==\r\n"
                                                "\r\njson_data={}"));
    }

    // A reply of three lines gives a record of three lines that starts with the request and ";".
    void logRecordOfSeveralLines()
    {
        QTemporaryDir folder;
        LogFile log(LogFile::pathIn(folder.path() + u"/"_s));
        QVERIFY(log.open().isEmpty());
        ConnectionRig rig(&log);
        rig.server.enqueue(CaptureServer::ok("{\"ApiReturn\":\n{\"code\":\"OK\"}\n}"));
        QCOMPARE(rig.connexion->put(u"json_data={\"nom\":\"é\"}"_s).result.envelope, u"{\"code\":\"OK\"}"_s);
        const QList<QByteArray> lines = readAll(log.path()).split('\n');
        QCOMPARE(lines.size(), 4); // three lines, each ended by CR LF
        QCOMPARE(lines.at(0), QByteArray("json_data={\"nom\":\"\xC3\xA9\"};{\"ApiReturn\":\r"));
        QCOMPARE(lines.at(1), QByteArray("{\"code\":\"OK\"}\r"));
        QCOMPARE(lines.at(2), QByteArray("}\r"));
        QCOMPARE(lines.at(3), QByteArray());
    }

    // Two runs in turn append to the same file; the file is created when missing.
    void logAppendsAcrossRuns()
    {
        QTemporaryDir folder;
        const QString path = LogFile::pathIn(folder.path() + u"/"_s);
        {
            LogFile first(path);
            QVERIFY(first.open().isEmpty());
            QVERIFY(QFile::exists(path));
            QVERIFY(first.write(u"json_data={1}"_s, "{\"ApiReturn\":{}}"));
        }
        {
            LogFile second(path);
            QVERIFY(second.open().isEmpty());
            QVERIFY(second.write(u"json_data={2}"_s, "{}"));
        }
        QCOMPARE(readAll(path), QByteArray("json_data={1};{\"ApiReturn\":{}}\r\njson_data={2};{}\r\n"));
    }

    // The platform has the request even when its log record cannot be written: the put keeps its
    // answer, and the log trouble is told once, not at every request.
    void logFailureKeepsTheAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("reason");
        QTest::newRow("device full") << u"/dev/full"_s << true << u"Plus de place sur le disque."_s;
        QTest::newRow("folder missing")
            << u"/nonexistent-quilba-folder/quilba.log"_s << false << u"Fichier ou dossier introuvable."_s;
        // "@" stands for a link planted as quilba.log, pointing at another file.
        QTest::newRow("link planted")
            << u"@"_s << false
            << u"Le fichier est un lien symbolique : par sécurité, il n'est ni suivi ni remplacé."_s;
    }
    void logFailureKeepsTheAnswer()
    {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        QFETCH(QString, reason);
        if (opens && !QFile::exists(path))
            QSKIP("no /dev/full on this system");
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath(u"notes.txt"_s);
        const QByteArray notes = "les notes de quelqu'un d'autre\n";
        if (path == u"@"_s) {
            path = LogFile::pathIn(folder.path() + u"/"_s);
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(notes);
            file.close();
            QVERIFY(QFile::link(target, path));
        }
        LogFile log(path);
        const QString opening = log.open();
        QCOMPARE(opening.isEmpty(), opens);
        if (!opens)
            QCOMPARE(opening, u"Impossible d'ouvrir le journal « "_s + path + u" » : "_s + reason);
        ConnectionRig rig(&log);
        rig.server.enqueue(CaptureServer::ok("{\"ApiReturn\":{\"code\":\"OK\"}}"));
        rig.server.enqueue(CaptureServer::ok("{\"ApiReturn\":{\"code\":\"OK\",\"id\":\"2\"}}"));
        const Connection::Sent first = rig.connexion->put(u"json_data={}"_s);
        const Connection::Sent second = rig.connexion->put(u"json_data={}"_s);
        QCOMPARE(first.result.envelope, u"{\"code\":\"OK\"}"_s);
        QCOMPARE(second.result.envelope, u"{\"code\":\"OK\",\"id\":\"2\"}"_s);
        QVERIFY(first.result.recorded() && second.result.recorded());
        QCOMPARE(first.messages.size(), 1);
        QVERIFY(second.messages.isEmpty());
        QVERIFY(first.messages.at(0).contains(u"La demande a bien été reçue par la plateforme"_s));
        if (opens)
            QVERIFY(first.messages.at(0).contains(reason));
        if (QFile::exists(target))
            QCOMPARE(readAll(target), notes);
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
