// single_instance_probe KEY primary            prints "primary" or "secondary", then serves
//                                              messages for up to 5 s, printing each one
// single_instance_probe KEY send TEXT|@BYTES   sends TEXT (or BYTES 'x' characters); exit 0 if sent
// single_instance_probe KEY raw LENGTH BYTES   announces LENGTH, sends BYTES bytes, stays 2 s
#include "ostra/single_instance_enforcer.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cstdio>

// Exit codes: 2 for a command line it does not know, 1 when a send or a raw connection fails, 0
// for a raw run, and app.exec's result in primary mode.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    Ostra::SingleInstanceEnforcer enforcer(args[1]);
    if (args[2] == QLatin1String("primary")) {
        // Prints the role, then a space and the listen error when listening failed, e.g. "primary
        // cannot listen on ...".
        std::printf("%s%s\n", enforcer.isPrimary() ? "primary" : "secondary",
                    qPrintable(enforcer.listenError().isEmpty() ? QString()
                                                                : " " + enforcer.listenError()));
        std::fflush(stdout);
        QObject::connect(&enforcer, &Ostra::SingleInstanceEnforcer::messageReceived,
                         [&](const QString& m) {
                             // Prints the length and at most the first 32 characters of the
                             // message.
                             std::printf("message %d %s\n", m.size(), qPrintable(m.left(32)));
                             std::fflush(stdout);
                             if (m == QLatin1String("Kill"))
                                 app.quit();
                         });
        // Serves for at most 5 s, unless a "Kill" message ends it sooner.
        QTimer::singleShot(5000, &app, &QCoreApplication::quit);
        return app.exec();
    }
    if (args[2] == QLatin1String("send") && args.size() == 4) {
        QString text = args[3];
        if (text.startsWith(QLatin1Char('@')))
            text = QString(text.mid(1).toInt(), QLatin1Char('x'));
        return enforcer.sendMessage(text) ? 0 : 1;
    }
    if (args[2] == QLatin1String("raw") && args.size() == 5) {
        QLocalSocket socket;
        socket.connectToServer(Ostra::SingleInstanceEnforcer::serverName(args[1]));
        if (!socket.waitForConnected(1000))
            return 1;
        uchar length[4];
        // "none" converts to 0, and the prefix is not written at all.
        qToBigEndian<quint32>(args[3].toUInt(), length);
        if (args[3] != QLatin1String("none"))
            socket.write(reinterpret_cast<const char*>(length), 4);
        socket.write(QByteArray(args[4].toInt(), 'y'));
        socket.waitForBytesWritten(1000);
        // Stays connected for 2 s, past the primary's 1 s limit, so the primary times out instead
        // of seeing the peer close.
        QThread::msleep(2000);
        return 0;
    }
    return 2;
}
