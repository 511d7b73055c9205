#pragma once
// Offers the recovery copies of unsaved work left by a run that did not end cleanly: one line
// per copy (its file name, or "Untitled" with the video's name; when it was written; its
// duration). "Restore" takes the chosen copy, "Discard" deletes it, "Later" keeps them all for
// the next start.
#include "editor/recovery_store.h"

#include <QDialog>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

class RecoveryDialog : public QDialog
{
    Q_OBJECT
public:
    // `discard` deletes one copy when the author asks for it. Copies that cannot be read are
    // named in `damaged` and only reported.
    RecoveryDialog(std::vector<RecoveryCopy> copies, const QStringList& damaged,
                   std::function<void(const RecoveryCopy&)> discard, QWidget* parent = nullptr);

    // The copy to restore after the dialog was accepted.
    const RecoveryCopy* chosen() const;
    // "ride.sph", or "Untitled (ride.mp4)", or "Untitled".
    static QString copyTitle(const RecoveryCopy& copy);
    // "ride.sph — written 2026-12-13 14:05 — 1:02:03"
    static QString copyLine(const RecoveryCopy& copy);

private:
    void onDiscard();
    void updateButtons();

    std::vector<RecoveryCopy> m_copies;
    std::function<void(const RecoveryCopy&)> m_discard;
    QListWidget* m_list;
    QPushButton* m_restore;
    QPushButton* m_discardButton;
};
