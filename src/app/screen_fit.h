#pragma once
// Windows sized to the screen they open on, and links that stay readable in the desktop's
// palette.

#include <QPalette>
#include <QRect>
#include <QSize>

class QWidget;

namespace fw::app {

// Room a window frame and title bar take around a window's contents.
inline constexpr int WindowFrameHeight = 40;

// The part of the screen `window` opens on (or the primary screen) that windows may use, less
// the height of a title bar: what a window's contents may take.
QRect usableScreenArea(const QWidget& window);

// Resizes `window` to `wanted`, at most the usable area of its screen.
void resizeWithinScreen(QWidget& window, QSize wanted);

// Puts what `page` holds (its layout with the controls in it) in a scroll area that fills the
// page: the page no longer needs the room its controls need, and on a small screen it scrolls
// instead of holding the window larger than the screen. The controls keep their names and
// stay the page's descendants; a page without a layout is left as it is.
void scrollWhenSmall(QWidget& page);

// The same for a page of one or two rows of controls (a toolbar's page): it scrolls sideways
// only, and stays as tall as its controls and the scroll bar.
void scrollSideways(QWidget& page);

// The contrast ratio of two colours as the web's accessibility guidelines define it
// (1 to 21; 4.5 or more is readable text).
double contrastRatio(const QColor& a, const QColor& b);

// `wanted` (a colour the program gives a text: a verdict's green, a warning's red) readable on
// both the window and base backgrounds of `palette`: lightened on a dark palette and darkened
// on a light one until it reaches 4.5:1, its hue kept. A colour that is readable already stays.
QColor readableColour(const QColor& wanted, const QPalette& palette);

// The red of alarms, failed checks and problems (#c00000), readable on `palette`.
QColor warningRed(const QPalette& palette);

// `palette` with its link colours (Link, LinkVisited) made readable on both its window and
// base backgrounds: a link colour under a 4.5:1 contrast is lightened on a dark palette and
// darkened on a light one until it reaches it. Colours that are readable already stay.
QPalette withReadableLinks(const QPalette& palette);

// Keeps the application palette's links readable from now on: applied at once and again each
// time the desktop changes the palette. Once per program; later calls do nothing.
void keepLinksReadable();

} // namespace fw::app
