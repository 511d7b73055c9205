/*
 * A wizard dialog that keeps its pages in one stacked widget and its back, next, cancel and close
 * buttons in one button box. Callers move between pages through the public show slots, and
 * currentPage reports which page is up. The install signal is what an owner connects to in order
 * to run the installation.
 */
#pragma once
// "Rivelle Post-installation Wizard": explains the steps, asks for the installation and shows
// how it ended.
#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QStackedWidget;

class VlcConfigurationDialog : public QDialog
{
    Q_OBJECT
public:
    enum Page
    {
        StartPage,
        InfoPage,
        SuccessPage,
        ErrorPage,
        NothingToDoPage,
        UnsupportedVersionPage
    };

    explicit VlcConfigurationDialog(QWidget* parent = nullptr);
    Page currentPage() const;

signals:
    void install();

public slots:
    void showStartPage();
    void showInfoPage();
    void showSuccessPage();
    void showErrorPage();
    void showNothingToDoPage();
    // installedVersion empty: VLC was not found.
    void showUnsupportedVersionPage(const QString& installedVersion,
                                    const QStringList& supportedVersions);
    void onInstallButtonClicked();

private:
    enum Buttons
    {
        BackNextCancel,
        NextCancel,
        CloseOnly
    };
    void showPage(Page page, Buttons buttons);

    QStackedWidget* m_pages;
    QLabel* m_installedVersion = nullptr;
    QLabel* m_supportedVersions = nullptr;
    QDialogButtonBox* m_buttons;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_cancel;
    QPushButton* m_close;
};
