#pragma once
// The editor's application context: the chosen player mode, the object graph built at start-up
// (controller, selection, main window) and the single about window.
#include "editor_main_window.h"

#include <QObject>
#include <QPointer>

#include <memory>

class EditorController;
class SampleChangeCounter;
class SelectionController;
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
    EditorMainWindow* mainWindow() const { return m_mainWindow; }
    EditorController* controller() const { return m_controller.get(); }

public slots:
    // Binds the player module and builds the editor; false (after telling the user) on failure.
    bool onAppStartup();
    void exitApp();
    void showAboutWindow();

private:
    void addStartupPlayerHandler();
    void restoreRecordingDevice();

    int m_playerMode = -1;
    QPointer<QWidget> m_aboutWindow;
    std::shared_ptr<SampleChangeCounter> m_sampleChanges;
    std::unique_ptr<SelectionController> m_selection;
    std::unique_ptr<EditorController> m_controller;
    QPointer<EditorMainWindow> m_mainWindow;
};
