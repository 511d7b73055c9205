/*
 * Creates one QAction per table row, parented to this object and stored under the row's Index
 * value, with its text, optional shortcut and checkable flag. In motion-only mode the OpenVideo
 * slot is relabelled as a new motion path with Ctrl+N, so OpenVideo and NewMotionPath then carry
 * the same text.
 */
#include "actions.h"

Actions::Actions(bool motionOnly, QObject* parent) : QObject(parent)
{
    // One row per action; every Index value from OpenVideo to SnapToFrames appears exactly once.
    const struct
    {
        int index;
        QString text;
        QString shortcut;
        bool checkable;
    } table[] = {
        {OpenVideo, motionOnly ? tr("New motion path") : tr("Open video"),
         motionOnly ? tr("Ctrl+N") : tr("Ctrl+O"), false},
        {NewMotionPath, tr("New motion path"), QString(), false},
        {SaveMotionPath, tr("Save motion path"), tr("Ctrl+S"), false},
        {SaveMotionPathAs, tr("Save motion path as..."), QString(), false},
        {OpenMotionPath, tr("Open motion path"), tr("Ctrl+P"), false},
        {About, tr("About"), QString(), false},
        {RecorderConfiguration, tr("Recorder configuration"), QString(), false},
        {Tracks, tr("Tracks"), QString(), false},
        {SetRecorder, tr("Set recorder"), QString(), false},
        {Undo, tr("Undo"), tr("Ctrl+Z"), false},
        {Redo, tr("Redo"), tr("Ctrl+Y"), false},
        {Clear, tr("Clear"), QString(), false},
        {SelectEntirePath, tr("Select entire path"), tr("Ctrl+A"), false},
        {Deselect, tr("Deselect"), QString(), false},
        {AddEffect, tr("Add effect"), QString(), false},
        {ZoomToSelection, tr("Zoom to selection"), QString(), false},
        {ResizeMotionPath, tr("Resize motion path"), QString(), false},
        {Exit, tr("Exit"), QString(), false},
        {ShowFps, tr("Show FPS"), QString(), true},
        {NormalVideo, tr("Normal Video"), QString(), true},
        {Video360, tr("Video 360"), QString(), true},
        {IntegrateRivelle, tr("Integrate Rivelle"), QString(), false},
        {ExportFunscripts, tr("Export funscripts..."), QString(), false},
        {PointsTool, tr("Points"), tr("P"), true},
        {SnapToFrames, tr("Snap to frames"), QString(), true},
    };
    for (const auto& row : table) {
        auto* action = new QAction(row.text, this);
        // An empty shortcut leaves the action without one.
        if (!row.shortcut.isEmpty())
            action->setShortcut(QKeySequence(row.shortcut));
        action->setCheckable(row.checkable);
        // QMap::insert replaces an earlier entry, so a repeated index would keep only the last
        // action in the map.
        m_actions.insert(row.index, action);
    }
    // Redo answers the other common key as well.
    m_actions[Redo]->setShortcuts({QKeySequence(tr("Ctrl+Y")), QKeySequence(tr("Ctrl+Shift+Z"))});
}
