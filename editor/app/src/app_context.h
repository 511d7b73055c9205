#pragma once
// The editor's application context: the chosen player mode, the object graph built at start-up
// and the single about window.
#include <QObject>
#include <QPointer>

#include <memory>

class IMediaPlayer2;
class QWidget;

class AppContext : public QObject
{
    Q_OBJECT
public:
    // Only one may exist: a second throws std::runtime_error("AppContext is already created").
    explicit AppContext(QObject* parent = nullptr);
    ~AppContext() override;

    // Stores the given mode; without one (NoPlayerMode) asks the user. False when no mode results.
    bool selectMode(int givenMode);
    int playerMode() const { return m_playerMode; }

public slots:
    // Binds the player module and builds the editor; false (after telling the user) on failure.
    bool onAppStartup();
    void exitApp();
    void showAboutWindow();

private:
    int m_playerMode = -1;
    QPointer<QWidget> m_aboutWindow;
    std::unique_ptr<IMediaPlayer2> m_player; // until the editor controller takes it over
    QPointer<QWidget> m_mainWindow;
};
