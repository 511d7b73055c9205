/*
 * Declares the fixed set of action slots and the lookups that return the QAction the constructor
 * in actions.cpp built for each.
 */
#pragma once
// The main window's actions by index, with their texts and shortcuts.
#include <QAction>
#include <QMap>
#include <QObject>

class Actions : public QObject
{
    Q_OBJECT
public:
    enum Index
    {
        OpenVideo = 0, // "New motion path" in motion-only mode
        NewMotionPath = 1,
        SaveMotionPath = 2,
        SaveMotionPathAs = 3,
        OpenMotionPath = 4,
        About = 5,
        RecorderConfiguration = 6,
        Tracks = 7,
        SetRecorder = 8,
        Undo = 9,
        Redo = 10,
        Clear = 11,
        SelectEntirePath = 12,
        Deselect = 13,
        AddEffect = 14,
        ZoomToSelection = 15,
        ResizeMotionPath = 16,
        Exit = 17,
        ShowFps = 18,
        NormalVideo = 19,
        Video360 = 20,
        IntegrateRivelle = 21,
        ExportFunscripts = 22,
        PointsTool = 23,
        SnapToFrames = 24,
    };

    Actions(bool motionOnly, QObject* parent = nullptr);

    // Both lookups use QMap::value, which returns nullptr for an index with no action instead of
    // inserting one.
    QAction* operator[](int index) const { return m_actions.value(index); }
    QAction* action(int index) const { return m_actions.value(index); }

private:
    // The actions are children of this object and are deleted with it.
    QMap<int, QAction*> m_actions;
};
