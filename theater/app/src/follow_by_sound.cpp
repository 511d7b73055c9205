// Follow by sound: the tray's entries, the movie dialog and the sound follower's status.
#include "app_context.h"
#include "rivelle_settings.h"

#include "ostra/dialog_folder.h"
#include "ostra/log.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

// Adds the follow entries to the tray menu. The status line is a disabled, display-only entry; it
// and Stop following stay hidden until the follower reports a non-empty status. Both follower
// signals are wired here, so status and failures reach the tray only after this has run.
void AppContext::addFollowActions(QMenu* menu)
{
    menu->addAction(tr("Follow by sound..."), this, &AppContext::askMovieToFollow);
    m_followStatusAction = menu->addAction(QString());
    m_followStatusAction->setEnabled(false);
    m_followStatusAction->setVisible(false);
    m_stopFollowingAction = menu->addAction(tr("Stop following"), this, &AppContext::stopFollowing);
    m_stopFollowingAction->setVisible(false);
    connect(m_follower.get(), &SoundFollower::statusChanged, this, &AppContext::showFollowStatus);
    connect(m_follower.get(), &SoundFollower::failed, this, &AppContext::showFollowProblem);
}

void AppContext::askMovieToFollow()
{
    const QString lastFolder =
        Ostra::dialogFolder(RivelleSettings::open()
                                .value(QLatin1String(RivelleSettings::FollowSoundFolder))
                                .toString());
    const QString movie =
        QFileDialog::getOpenFileName(nullptr, tr("Follow by sound"), lastFolder, tr("Movies (*)"));
    // An empty name means the dialog was cancelled, so nothing is stored or started.
    if (movie.isEmpty())
        return;
    RivelleSettings::open().setValue(QLatin1String(RivelleSettings::FollowSoundFolder),
                                     QFileInfo(movie).absolutePath());
    // A movie picked here always uses an empty sound source.
    followSound({QFileInfo(movie).absoluteFilePath(), QString()});
}

void AppContext::followSound(const FollowSoundRequest& request)
{
    // In install mode any follow request, whether from the menu or from another start, is dropped.
    if (m_installMode)
        return;
    QString error;
    if (!m_follower->start(request.moviePath, request.soundSource, error))
        showFollowProblem(error);
}

void AppContext::stopFollowing()
{
    m_follower->stop();
}

void AppContext::onInstanceMessage(QString message)
{
    // Messages that are not follow requests are left alone.
    if (const auto request = FollowSound::fromMessage(message)) {
        Ostra::logDebug("Follow by sound: asked by another start of Rivelle");
        followSound(*request);
    }
}

void AppContext::showFollowStatus(const QString& text)
{
    // An empty text means the follower is idle: the status entries hide and the tooltip goes back
    // to the plain name.
    const bool following = !text.isEmpty();
    // The menu entries exist only once addFollowActions has run.
    if (m_followStatusAction) {
        m_followStatusAction->setText(text);
        m_followStatusAction->setVisible(following);
        m_stopFollowingAction->setVisible(following);
    }
    if (m_trayIcon)
        m_trayIcon->setToolTip(following
                                   ? tr("Arvenko Rivelle\n%1: %2")
                                         .arg(QFileInfo(m_follower->moviePath()).fileName(), text)
                                   : tr("Arvenko Rivelle"));
}

void AppContext::showFollowProblem(const QString& text)
{
    Ostra::logError("Follow by sound: %s", qUtf8Printable(text));
    // The problem is always logged, but the balloon shows only when there is a tray icon.
    if (m_trayIcon)
        m_trayIcon->showMessage(tr("Rivelle"), text, QSystemTrayIcon::Warning, NotificationShowMs);
}
