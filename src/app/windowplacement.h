#pragma once

#include "env/settings.h"

#include <QList>
#include <QRect>

class QWidget;

// Where the windows open: the place kept from the last run when it is still on a
// screen, else a place that fits the screen. Rectangles are a frame's top left corner
// with a client size, as Fensterplatz keeps them.
namespace placement {

// The main window of a first start: about 80 % of the screen's free area, centred.
QRect defaultMainRect(const QRect& screen);
// The list window of a first start: as tall as the main window and nearly half of
// the screen wide, right of the main window where there is room, else left of it,
// else over the main window's right edge; always within the screen.
QRect defaultListRect(const QRect& main, const QRect& screen);
// kept when its top strip (where the title bar is grabbed) lies on one of screens far
// enough to be grabbed, shrunk to that screen where it is larger; otherwise fallback.
// A null kept is fallback.
QRect keptOrDefault(const QRect& kept, const QList<QRect>& screens, const QRect& fallback);

// The free areas of the screens the desktop has now.
QList<QRect> screenAreas();
// The area of the screen the widget (or else the primary screen) is on.
QRect screenAreaOf(const QWidget* widget);

// The window's place as it would be kept now (its normal place when maximised).
Fensterplatz placeOf(const QWidget* window);
// Moves and sizes a window that is not shown yet to place, or to fallback (see
// keptOrDefault); a kept maximised window opens maximised.
void restore(QWidget* window, const Fensterplatz& place, const QRect& fallback);

} // namespace placement
