/*
 * Routes Qt's diagnostic messages into the shared log. installApplicationLog creates the log and,
 * once per application, a SharedLogger that installs itself as Qt's message handler and puts back
 * the previous handler when the application object deletes it. One atomic pointer to the live
 * logger is what both the static handler and logCritical consult, so messages that arrive once the
 * logger is gone are dropped and critical text falls back to qCritical. Each message has the home
 * directory masked before it is written, and is echoed to stderr when asked.
 */
#include "ostra/application_log.h"

#include "ostra/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>

#include <atomic>
#include <cstdio>

namespace Ostra {
namespace {

// Lives as a child of the application object, so the log ends with the application. (A child
// rather than Qt's object user data: that table is indexed by the identifier and would grow to
// millions of slots.)
class SharedLogger : public QObject
{
public:
    SharedLogger(QObject* application, bool echo)
        : QObject(application), m_profilePath(QDir::homePath()), m_echo(echo)
    {
        setObjectName(QStringLiteral("SharedLogger"));
        // The pointer is published before the handler is installed, so the very first message
        // handled already finds the logger.
        s_instance.store(this);
        m_previousHandler = qInstallMessageHandler(&SharedLogger::handleMessage);
    }
    ~SharedLogger() override
    {
        // Steps run in the reverse order of the constructor: the previous handler takes over
        // before the pointer is cleared and the log is destroyed.
        qInstallMessageHandler(m_previousHandler);
        s_instance.store(nullptr);
        destroyLog();
    }
    static SharedLogger* instance() { return s_instance.load(); }

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        SharedLogger* logger = s_instance.load();
        if (!logger)
            return;
        // Only debug and warning keep their own level; info, critical and fatal all become Error.
        const LogLevel level = type == QtDebugMsg     ? LogLevel::Debug
                               : type == QtWarningMsg ? LogLevel::Warning
                                                      : LogLevel::Error;
        const QByteArray text = hideProfilePath(message, logger->m_profilePath).toUtf8();
        logText(level, text.toStdString());
        if (logger->m_echo)
            std::fprintf(stderr, "%s\n", text.constData());
    }

    static std::atomic<SharedLogger*> s_instance;
    QString m_profilePath;
    bool m_echo;
    QtMessageHandler m_previousHandler = nullptr;
};

std::atomic<SharedLogger*> SharedLogger::s_instance{nullptr};

} // namespace

QString hideProfilePath(QString message, const QString& profilePath)
{
    // A profile of "/" (or none) would swallow every slash.
    if (profilePath.size() < 2)
        return message;
    const QString slashed = QString(profilePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString backslashed = QString(profilePath).replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const QString& form : {slashed, backslashed})
        message.replace(form, QStringLiteral("%USERPROFILE%"), Qt::CaseInsensitive);
    return message;
}

void installApplicationLog(const QString& name, bool echo)
{
    QCoreApplication* application = QCoreApplication::instance();
    createLog(name.toStdString());
    // Without an application object the log is still created but no logger is attached, and a
    // second call never creates a second logger.
    if (application && !SharedLogger::instance())
        new SharedLogger(application, echo);
}

void logCritical(const QString& text)
{
    // While the logger lives, the text goes straight into the log; otherwise qCritical hands it to
    // whatever handler is installed.
    if (SharedLogger::instance())
        logText(LogLevel::Error, text.toStdString());
    else
        qCritical("%s", qPrintable(text));
}

} // namespace Ostra
