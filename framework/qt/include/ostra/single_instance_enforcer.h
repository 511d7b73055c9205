#pragma once
// Lets one instance of a program run under a key, and lets later instances send it short text
// messages ("Kill", "BringToFront").
//
// The first instance owns a one-byte shared memory segment named "<ns><key>_Mem" and listens on
// the local socket "<ns><key>_Server", where <ns> is the user's shared memory namespace: like the
// session-wide objects on Windows, each user of the machine runs an instance of their own. A
// "<ns><key>" longer than MaxPlainNameBytes would not fit the system's limit on socket paths: the
// socket is then "arvenko_<hash>_Server", the hash taken over "<ns><key>". A
// message is a 4-byte big-endian length n <= 4096, then n bytes of UTF-8; one message per
// connection.
#include <QObject>
#include <QSharedMemory>
#include <QString>

#include <memory>

class QLocalServer;

namespace Ostra {

class SingleInstanceEnforcer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 MaxMessageBytes = 4096;
    static constexpr int MaxPlainNameBytes = 48;
    // The local socket the first instance listens on.
    static QString serverName(const QString& key);

    explicit SingleInstanceEnforcer(const QString& key, QObject* parent = nullptr);
    ~SingleInstanceEnforcer() override;

    // This instance owns the key: no other one runs. It may still have failed to listen for
    // messages (listenError): it runs on without hearing later instances.
    bool isPrimary() const { return m_isPrimary; }
    QString listenError() const { return m_listenError; }

    // Sends text to the first instance; false from the first instance itself or when it cannot
    // be reached within the time-outs.
    bool sendMessage(const QString& text);

signals:
    void messageReceived(QString message);

private slots:
    void onServerConnection();

private:
    bool createMarker();

    std::unique_ptr<QLocalServer> m_server;
    bool m_isPrimary = true;
    QString m_serverName;
    QString m_listenError;
    QSharedMemory m_memory;
};

} // namespace Ostra
