#pragma once
// The busy dialog shown while a long operation runs: a message and a progress bar, endless
// unless told how far the work has come, and a Cancel button for work that can be stopped.
// Escape never hides it: it stands for Cancel where there is one and does nothing otherwise.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class SpinnerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SpinnerDialog(const QString& message, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    QProgressBar* progressBar() const { return m_progress; }
    // 0..100 fills the bar; -1 makes it endless again.
    void setPercent(int percent);
    void setCancellable(bool cancellable);
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();

protected:
    void reject() override;

private:
    QLabel* m_label;
    QProgressBar* m_progress;
    QPushButton* m_cancel;
};
