#pragma once
// The busy dialog shown while a long operation runs: a message and an endless progress bar.
#include <QDialog>

class QLabel;
class QProgressBar;

class SpinnerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SpinnerDialog(const QString& message, QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;
    QProgressBar* progressBar() const { return m_progress; }

private:
    QLabel* m_label;
    QProgressBar* m_progress;
};
