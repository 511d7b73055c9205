#pragma once
// A plain widget made ready for libvlc to draw into its own native window: black until the first
// picture arrives, and no native windows forced on its ancestors.
class QWidget;

void prepareVlcVideoWindow(QWidget& widget);
