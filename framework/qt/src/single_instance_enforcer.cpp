/*
 * Lets one process per key and user namespace be the primary instance. A one-byte shared memory
 * segment marks the primary, and the primary listens on a local socket where later instances send
 * it a text. The constructor takes the marker, clearing one left by a dead instance, and then
 * opens the server; a process that finds the marker held becomes secondary, and only sendMessage
 * is of use to it. A message is a 4-byte big-endian length followed by that many UTF-8 bytes, read
 * by onServerConnection in the owning thread with short waits.
 */
#include "ostra/single_instance_enforcer.h"

#include "ostra/shared_memory_namespace.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

namespace Ostra {
namespace {

constexpr int WaitStepMs = 200;
constexpr int GiveUpMs = 1000;
constexpr int ConnectAttempts = 2;
constexpr int ListenAttempts = 2;
constexpr int ListenRetryDelayMs = 50;

QString userNamespace()
{
    return QString::fromStdString(sharedMemoryNamespace());
}

} // namespace

QString SingleInstanceEnforcer::serverName(const QString& key)
{
    // A name that fits in MaxPlainNameBytes keeps its text; a longer one is replaced by the first
    // 32 hex digits of its SHA-256, so the socket name has a bounded length whatever the
    // namespace.
    const QByteArray name = (userNamespace() + key).toUtf8();
    if (name.size() <= MaxPlainNameBytes)
        return QString::fromUtf8(name) + QStringLiteral("_Server");
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("arvenko_%1_Server").arg(QString::fromLatin1(hash.left(32)));
}

SingleInstanceEnforcer::SingleInstanceEnforcer(const QString& key, QObject* parent)
    : QObject(parent), m_serverName(serverName(key)),
      m_memory(QStringLiteral("%1%2_Mem").arg(userNamespace(), key))
{
    if (!createMarker()) {
        // Only a segment that already exists makes this a second instance; any other failure
        // leaves it primary but without a server.
        m_isPrimary = m_memory.error() != QSharedMemory::AlreadyExists;
        return;
    }
    m_server = std::make_unique<QLocalServer>();
    // We own the key now, so a socket file left under the name can only be a dead instance's.
    QLocalServer::removeServer(m_serverName);
    bool listening = false;
    // At most ListenAttempts tries, 50 ms apart.
    for (int attempt = 0; attempt < ListenAttempts && !listening; ++attempt) {
        if (attempt > 0)
            QThread::msleep(ListenRetryDelayMs);
        listening = m_server->listen(m_serverName);
    }
    if (listening) {
        connect(m_server.get(), &QLocalServer::newConnection, this,
                &SingleInstanceEnforcer::onServerConnection);
        return;
    }
    // We hold the key, so no other instance runs: a socket we cannot open is no reason to
    // give way to one.
    m_listenError =
        QStringLiteral("cannot listen on %1: %2").arg(m_serverName, m_server->errorString());
    qWarning().noquote() << "Ostra::SingleInst" << m_listenError;
}

SingleInstanceEnforcer::~SingleInstanceEnforcer() = default;

bool SingleInstanceEnforcer::createMarker()
{
    // Creating succeeds for one process only while the segment exists, which is what decides the
    // primary.
    if (m_memory.create(1))
        return true;
    if (m_memory.error() != QSharedMemory::AlreadyExists)
        return false;
    // A segment of an instance that died is not removed by the system. Attaching and detaching
    // removes it when nobody else is attached, so a crash does not lock the program out.
    {
        QSharedMemory probe(m_memory.key());
        if (probe.attach())
            probe.detach();
    }
    return m_memory.create(1);
}

bool SingleInstanceEnforcer::sendMessage(const QString& text)
{
    if (m_isPrimary)
        return false;
    QLocalSocket socket;
    // Up to two connection attempts of 200 ms each, in case the primary's server is not accepting
    // yet.
    for (int attempt = 0;
         attempt < ConnectAttempts && socket.state() != QLocalSocket::ConnectedState; ++attempt) {
        socket.connectToServer(m_serverName, QIODevice::ReadWrite);
        socket.waitForConnected(WaitStepMs);
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    const QByteArray bytes = text.toUtf8();
    uchar length[4];
    // The length goes first, in big-endian. Example: 4096 bytes give the prefix 00 00 10 00.
    qToBigEndian<quint32>(static_cast<quint32>(bytes.size()), length);
    const bool written = socket.write(reinterpret_cast<const char*>(length), 4) == 4 &&
                         socket.write(bytes) == bytes.size() &&
                         socket.waitForBytesWritten(WaitStepMs);
    // Waits briefly for the primary to close its end, so the bytes are consumed before this side
    // disconnects.
    if (socket.state() == QLocalSocket::ConnectedState)
        socket.waitForDisconnected(WaitStepMs);
    socket.disconnectFromServer();
    return written;
}

void SingleInstanceEnforcer::onServerConnection()
{
    QLocalSocket* connection = m_server->nextPendingConnection();
    if (!connection)
        return;
    std::unique_ptr<QLocalSocket> owner(connection);

    QElapsedTimer stopwatch;
    stopwatch.start();
    // Gives the 4-byte prefix up to GiveUpMs in waits of WaitStepMs; a client that sends nothing
    // is dropped with a warning.
    while (connection->bytesAvailable() < 4) {
        connection->waitForReadyRead(WaitStepMs);
        if (stopwatch.elapsed() > GiveUpMs) {
            qWarning("Ostra::SingleInst No new data arrived in given time, exiting");
            return;
        }
    }
    uchar lengthBytes[4];
    if (connection->read(reinterpret_cast<char*>(lengthBytes), 4) != 4)
        return;
    const quint32 length = qFromBigEndian<quint32>(lengthBytes);
    // A length above MaxMessageBytes is dropped without reading and without a warning.
    if (length > MaxMessageBytes)
        return;

    // The time limit starts again for the body, so a slow prefix does not shorten the wait for the
    // text.
    stopwatch.restart();
    QByteArray message;
    while (static_cast<quint32>(message.size()) < length) {
        const qint64 missing = qint64(length) - message.size();
        if (connection->bytesAvailable() < missing)
            connection->waitForReadyRead(WaitStepMs);
        // Reads at most the part still missing, so bytes past the message stay unread. Example: if
        // 100 bytes are announced and 50 arrive, the timeout warning reports 50.
        const QByteArray chunk = connection->read(missing);
        message += chunk;
        if (static_cast<quint32>(message.size()) >= length)
            break;
        if (stopwatch.elapsed() > GiveUpMs) {
            qWarning().noquote() << "Ostra::SingleInst Read timeout"
                                 << (qint64(length) - message.size());
            return;
        }
        // Unknown, timeout and peer-closed errors count as transient and keep the loop going until
        // the time limit.
        if (connection->error() != QLocalSocket::UnknownSocketError &&
            connection->error() != QLocalSocket::SocketTimeoutError &&
            connection->error() != QLocalSocket::PeerClosedError) {
            qWarning("Ostra::SingleInst Failed to read enough data");
            return;
        }
    }
    // The unique_ptr deletes the connection on every return, this one included.
    emit messageReceived(QString::fromUtf8(message));
}

} // namespace Ostra
