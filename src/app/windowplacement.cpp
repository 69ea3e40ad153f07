/*
 * Works out where the main window and the list window open. A kept rectangle is used when its
 * title strip can still be grabbed on a current screen; otherwise a default computed from the
 * screen's free area is used. placeOf records a window's place, and restore applies it, reopening
 * a maximised window maximised only when its kept place was used unchanged.
 */
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace placement {

namespace {
// How much of the top strip must lie on a screen for the window to be grabbed there.
constexpr int TitleStrip = 30;
// A window narrower than this needs only its own full width on the screen.
constexpr int MinVisibleWidth = 120;
// Room for a window manager's frame around a client rectangle placed by its corner.
constexpr int FrameAllowance = 24;
} // namespace

QRect defaultMainRect(const QRect& screen)
{
    // For example, a 1920×1040 free area gives 1536×832, centred at (192,104).
    const QSize size(screen.width() * 4 / 5, screen.height() * 4 / 5);
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(screen.center());
    return rect;
}

QRect defaultListRect(const QRect& main, const QRect& screen)
{
    // With the 1920×1040 screen and the main window at (192,104) sized 1536×832, the width is
    // max(560, 864) = 864. The right side starts at 1752 and overflows, the left side would start
    // at -696, so x becomes 1920-864-24 = 1032.
    const int width =
        std::min(screen.width() - FrameAllowance, std::max(560, screen.width() * 9 / 20));
    // Capping the height at the screen height minus two allowances keeps the clamp's upper bound
    // at or above screen.top(), so the clamp range is never inverted.
    const int height = std::min(screen.height() - 2 * FrameAllowance, std::max(300, main.height()));
    int x = main.right() + 1 + FrameAllowance;
    if (x + width + FrameAllowance > screen.right() + 1) {
        x = main.left() - width - FrameAllowance;
        if (x < screen.left())
            x = screen.right() + 1 - width - FrameAllowance;
    }
    const int y =
        std::clamp(main.top(), screen.top(), screen.bottom() + 1 - height - 2 * FrameAllowance);
    return QRect(x, y, width, height);
}

QRect keptOrDefault(const QRect& kept, const QList<QRect>& screens, const QRect& fallback)
{
    // A kept rectangle with no area, such as one never saved, falls back.
    if (kept.isNull() || kept.width() <= 0 || kept.height() <= 0)
        return fallback;
    const QRect strip(kept.left(), kept.top(), kept.width(), TitleStrip);
    for (const QRect& screen : screens) {
        const QRect shown = strip.intersected(screen);
        // The whole strip height must lie on one screen, and at least 120 pixels of its width must
        // show there (or the full width for narrower windows). A window at x=1900 on a screen
        // ending at 1919 shows only 20 pixels and is skipped.
        if (shown.width() < std::min(MinVisibleWidth, kept.width()) || shown.height() < TitleStrip)
            continue;
        // Only the size is shrunk to the screen; the kept top-left corner stays.
        QRect fitted = kept;
        fitted.setWidth(std::min(kept.width(), screen.width()));
        fitted.setHeight(std::min(kept.height(), screen.height()));
        return fitted;
    }
    return fallback;
}

QList<QRect> screenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

QRect screenAreaOf(const QWidget* widget)
{
    const QScreen* screen =
        widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    // With no screen at all, a fixed 1024×768 area starting at the origin is used.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

Fensterplatz placeOf(const QWidget* window)
{
    Fensterplatz place;
    place.maximized = window->isMaximized();
    if (place.maximized) {
        // The normal geometry is the client's; the frame stood by the same offset.
        const QRect normal = window->normalGeometry();
        // For example, a client at (8,31) in a frame at (0,0) gives an offset of (8,31), so a
        // normal client rectangle at (100,100) is kept as (92,69).
        const QPoint frameOffset = window->geometry().topLeft() - window->pos();
        place.geometry = QRect(normal.topLeft() - frameOffset, normal.size());
    } else {
        place.geometry = QRect(window->pos(), window->size());
    }
    return place;
}

void restore(QWidget* window, const Fensterplatz& place, const QRect& fallback)
{
    const QRect rect = keptOrDefault(place.geometry, screenAreas(), fallback);
    window->resize(rect.size());
    window->move(rect.topLeft());
    // Maximising only when the rectangle came back unchanged keeps a window whose place fell back,
    // or was shrunk, from maximising on the wrong screen.
    if (place.maximized && rect == place.geometry)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

} // namespace placement
