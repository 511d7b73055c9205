// The main window's safety net: the recovery copy of unsaved work (autosave), the offer of
// the copies an earlier run left behind, the window title with its unsaved-changes mark, and
// File > "Recent motion paths".
#include "editor_main_window.h"
#include "main_menu.h"
#include "recovery_dialog.h"

#include "editor/autosaver.h"
#include "editor/editor_settings.h"
#include "editor/recent_files.h"
#include "ostra/log.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace {

// How often the title's unsaved-changes mark follows the motion path: a recording or an effect
// changes it without the window being told.
constexpr int ModifiedMarkRefreshMs = 250;

// Shown only when no readable copy is left to offer: the recovery folder in native separators,
// then each damaged name on its own line. When readable copies exist, the dialog gets the damaged
// names itself.
QString damagedText(const QStringList& damaged)
{
    return EditorMainWindow::tr("These recovery copies could not be read and were set aside in "
                                "%1:\n%2")
        .arg(QDir::toNativeSeparators(RecoveryStore::defaultFolder()),
             damaged.join(QLatin1Char('\n')));
}

} // namespace

// The autosaver writes copies of the controller's storage; each copy's note holds the motion path
// file and, unless the window runs motion-only, the video, which restoreRecoveryCopy later loads
// first. This must run before offerRecoveryCopies, which reads the autosaver's session id.
void EditorMainWindow::setUpRecovery()
{
    m_autosaver = new Autosaver(
        m_controller.storage(), RecoveryStore(),
        [this] {
            return RecoveryNote{m_controller.motionPathFile(),
                                motionOnly() ? QString() : m_controller.videoFile()};
        },
        // Never a copy of a path that a load, a save or an effect step is changing.
        [this] { return !isOperationRunning(); }, this);
    // A stored value that is not a number becomes 0 through toInt; without a stored value the
    // default applies.
    m_autosaver->setIntervalSeconds(EditorSettings::open()
                                        ->value(EditorSettings::AutosaveIntervalSeconds,
                                                EditorSettings::DefaultAutosaveIntervalSeconds)
                                        .toInt());

    auto* modifiedMark = new QTimer(this);
    connect(modifiedMark, &QTimer::timeout, this, [this] {
        const bool modified = m_controller.isModified();
        // Qt shows the modified mark only when the title holds the [*] placeholder; updateTitle
        // leaves the title blank with no media and no file, and then the mark is left alone.
        // Comparing first avoids setting the same state on every tick.
        if (modified != isWindowModified() && windowTitle().contains(QLatin1String("[*]")))
            setWindowModified(modified);
    });
    modifiedMark->start(ModifiedMarkRefreshMs);

    // Rebuilt each time the menu opens, so an entry's enabled state follows the file's existence
    // and the Open action at that moment; the fill here sets the submenu's own enabled state
    // before it is first opened.
    connect(m_menu->recentMenu(), &QMenu::aboutToShow, this, &EditorMainWindow::fillRecentMenu);
    fillRecentMenu();
}

// Example: file /paths/run.mpath with video /clips/v.mp4 gives "run.mpath[*] - /clips/v.mp4"
// (native separators on the video), where Qt turns [*] into the modified mark; with no file the
// name is Untitled.
void EditorMainWindow::updateTitle()
{
    const QString file = m_controller.motionPathFile();
    if (m_uiState == NoMedia && file.isEmpty()) {
        setWindowModified(false);
        setWindowTitle(QString());
        return;
    }
    QString title =
        (file.isEmpty() ? tr("Untitled") : QFileInfo(file).fileName()) + QStringLiteral("[*]");
    const QString video = motionOnly() ? QString() : m_controller.videoFile();
    if (!video.isEmpty())
        title += QStringLiteral(" - ") + QDir::toNativeSeparators(video);
    setWindowTitle(title);
    setWindowModified(m_controller.isModified());
}

// The copy this run's own autosaver writes is dropped, so only copies left by other runs are
// offered; every offered and every damaged copy is logged before anything is shown.
void EditorMainWindow::offerRecoveryCopies()
{
    const RecoveryStore store;
    RecoveryStore::Listing listing = store.list();
    const QString own = m_autosaver->sessionId();
    listing.copies.erase(
        std::remove_if(listing.copies.begin(), listing.copies.end(),
                       [&own](const RecoveryCopy& copy) { return copy.id == own; }),
        listing.copies.end());
    for (const RecoveryCopy& copy : listing.copies)
        Ostra::logWrite(Ostra::LogLevel::Always, "Recovery copy offered: %s",
                        qUtf8Printable(RecoveryDialog::copyLine(copy)));
    for (const QString& name : listing.damaged)
        Ostra::logWrite(Ostra::LogLevel::Always, "Recovery copy damaged, set aside: %s",
                        qUtf8Printable(name));
    if (listing.copies.empty()) {
        if (!listing.damaged.isEmpty())
            QMessageBox::warning(this, tr("Recover unsaved motion paths"),
                                 damagedText(listing.damaged));
        return;
    }
    RecoveryDialog dialog(
        listing.copies, listing.damaged,
        [store](const RecoveryCopy& copy) { store.remove(copy.id); }, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.chosen())
        return;
    restoreRecoveryCopy(*dialog.chosen());
}

void EditorMainWindow::restoreRecoveryCopy(const RecoveryCopy& copy)
{
    const QString copyPath = RecoveryStore().copyPath(copy.id);
    const std::vector<int> tracks = trackTypesForNewPath();
    const auto finish = [this, copy](bool success) {
        if (success) {
            // An unsaved path of the original file: Save writes there, never into the copy.
            m_controller.adoptRecoveredPath(copy.note.originalFile);
            m_autosaver->adopt(copy.id);
            // Motion-only has no video to match, so the window goes straight to Ready; otherwise
            // checkMotionPathLength runs against the loaded video.
            if (motionOnly())
                setUiState(Ready);
            else
                checkMotionPathLength();
        } else {
            QMessageBox::warning(
                this, tr("Restoring motion path"),
                tr("The recovery copy could not be loaded. It stays in %1.")
                    .arg(QDir::toNativeSeparators(RecoveryStore::defaultFolder())));
        }
        // Runs after success and failure alike; the runner has hidden its spinner and cleared its
        // running flag by then.
        refreshAfterOperation();
    };
    if (motionOnly()) {
        m_operations.run(
            tr("Restoring motion path"),
            [this, copyPath, tracks](BaseLoader::Completion done) {
                return std::make_unique<TrackStorageLoaderMotionOnly>(
                    copyPath, tracks, m_controller, std::move(done));
            },
            finish);
        return;
    }
    const QString video = copy.note.videoFile;
    // A copy made without a video, or whose video is gone, cannot be restored in this mode:
    // nothing is loaded and the copy stays in the store.
    if (video.isEmpty() || !QFileInfo::exists(video)) {
        QMessageBox::warning(
            this, tr("Restoring motion path"),
            video.isEmpty()
                ? tr("This motion path was made without a video: start the Editor in the mode "
                     "\"Motion Only, No Video/Audio\" to restore it. The recovery copy is kept.")
                : tr("The video %1 cannot be found. The recovery copy is kept.")
                      .arg(QDir::toNativeSeparators(video)));
        return;
    }
    // The video first (with whatever lies beside it), then the copy over its motion path.
    m_operations.run(
        tr("Loading video"),
        [this, video, tracks](BaseLoader::Completion done) {
            return std::make_unique<VideoLoader>(video, tracks, m_controller, std::move(done));
        },
        [this, copyPath, tracks, finish](bool loaded) {
            // finishVideoLoading handles the video result whatever it was; only a loaded video
            // goes on to the copy. The second run is accepted because the runner clears its
            // running flag before calling this.
            finishVideoLoading(loaded);
            if (!loaded)
                return;
            m_operations.run(
                tr("Restoring motion path"),
                [this, copyPath, tracks](BaseLoader::Completion done) {
                    return std::make_unique<TrackStorageLoader>(copyPath, tracks, m_controller,
                                                                std::move(done));
                },
                finish);
        });
}

void EditorMainWindow::rememberRecentFile(const QString& path)
{
    if (path.isEmpty())
        return;
    RecentFiles(*EditorSettings::open()).add(path);
    // Refilled at once so the new entry shows before the menu is next opened.
    fillRecentMenu();
}

void EditorMainWindow::fillRecentMenu()
{
    QMenu* menu = m_menu->recentMenu();
    menu->clear();
    const QStringList files = RecentFiles(*EditorSettings::open()).list();
    const bool canOpen = (*m_actions)[Actions::OpenMotionPath]->isEnabled();
    for (int n = 0; n < files.size(); ++n) {
        const QString file = files.at(n);
        // Numbered from 1, and & doubled so Qt does not read it as a mnemonic: /a&b/x.mpath as the
        // first entry becomes "1  /a&&b/x.mpath", displayed as 1  /a&b/x.mpath.
        QString text = QStringLiteral("%1  %2").arg(n + 1).arg(QDir::toNativeSeparators(file));
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu->addAction(text);
        action->setEnabled(canOpen && QFileInfo::exists(file)); // a missing file stays listed
        connect(action, &QAction::triggered, this, [this, file] { openRecentFile(file); });
    }
    menu->menuAction()->setEnabled(!files.isEmpty());
}

void EditorMainWindow::openRecentFile(const QString& path)
{
    // The callback given to offerToSave opens the same path again; only Continue loads it now.
    if (offerToSave([this, path] { openRecentFile(path); }) != UnsavedChoice::Continue)
        return;
    loadMotionPathFile(path);
}
