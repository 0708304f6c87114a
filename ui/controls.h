#pragma once

#include "core/deviceprofile.h"

#include <QFont>
#include <QIcon>
#include <QString>

class QComboBox;
class QLabel;
class QListWidget;
class QObject;
class QWidget;

namespace vantora {

// Controls, menu items and shortcuts are known by small fixed numbers. Each
// carries its number in an object name ("control51", "menu96", "shortcut1005")
// so that handlers, relabelling and tests can find it.
QString ControlName(int id);
QString MenuItemName(int id);
QString ShortcutName(int id);

// Names `widget` after its number and places it at x, y with size w x h.
template <class W> W* Place(W* widget, int id, int x, int y, int w, int h)
{
    widget->setObjectName(ControlName(id));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// A label that shows its text as it is, never as rich text: labels may carry
// what a receiver sent (channel names), which must not draw or load anything.
QLabel* PlainLabel(QWidget* parent, const QString& text = QString());
// A PlainLabel that wraps its text at word boundaries.
QLabel* WrappedLabel(QWidget* parent);

// Brings the lines of a list or a selector in step with the names of
// `devices`, touching only the lines that differ (a long list is not rebuilt
// for each change), without the control reporting it.
void SyncNameLines(QListWidget* list, const DeviceList& devices);
void SyncNameLines(QComboBox* selector, const DeviceList& devices);

// The control numbered `id` below `root`, or null.
QWidget* FindControl(const QObject* root, int id);

// Font 0 (the default of every control) and font 2 (the information window's
// body texts): Verdana at 12 and 11, or the nearest sans font where Verdana is
// missing. Sizes are pixels, the unit of the window layouts, so that texts fit
// their controls whatever the screen's resolution.
QFont ControlFont();
QFont SmallFont();

// Icon `number` (103 to 119) for a menu item or an image button.
QIcon IconFor(int number);

} // namespace vantora
