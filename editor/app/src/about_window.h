#pragma once
// The editor's about window: the shell's about box with the editor's picture and notice.
class QWidget;

QWidget* createEditorAboutWindow();
