/*
 * Provides the helpers the windows share: object names built from control numbers, plain-text
 * labels, the two Verdana fonts, icons, and the routine that keeps name lists in step with a
 * device list. FindControl finds a control below any root by the same name that ControlName gives
 * it. SyncLines is a single template that serves both list widgets and selectors, because four
 * small overloaded line helpers give both controls the same calls.
 */
#include "ui/controls.h"

#include "resources/icons.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QSignalBlocker>
#include <QWidget>

namespace vantora {

QString ControlName(int id)
{
    // Example: 51 gives "control51", the exact name FindControl searches for.
    return QStringLiteral("control%1").arg(id);
}

QString MenuItemName(int id)
{
    return QStringLiteral("menu%1").arg(id);
}

QString ShortcutName(int id)
{
    return QStringLiteral("shortcut%1").arg(id);
}

QLabel* PlainLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    // Plain text format stops Qt from guessing from the content that the text is rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* WrappedLabel(QWidget* parent)
{
    QLabel* label = PlainLabel(parent);
    label->setWordWrap(true);
    return label;
}

namespace {

// These overloads let SyncLines read, rename and shorten a QListWidget and a QComboBox through
// identical calls.
QString LineText(QListWidget* list, int line)
{
    return list->item(line)->text();
}
QString LineText(QComboBox* selector, int line)
{
    return selector->itemText(line);
}
void SetLineText(QListWidget* list, int line, const QString& text)
{
    list->item(line)->setText(text);
}
void SetLineText(QComboBox* selector, int line, const QString& text)
{
    selector->setItemText(line, text);
}
void RemoveLastLine(QListWidget* list)
{
    // takeItem hands the item's ownership back to the caller, so it is deleted here.
    delete list->takeItem(list->count() - 1);
}
void RemoveLastLine(QComboBox* selector)
{
    selector->removeItem(selector->count() - 1);
}

template <class Control> void SyncLines(Control* control, const DeviceList& devices)
{
    // Blocking signals keeps these line edits from being reported as selection or text changes.
    const QSignalBlocker block(control);
    // Surplus lines are trimmed from the end first, then lines whose text differs are renamed,
    // then missing lines are appended. For example, 3 lines and 5 devices give up to 3 renames and
    // 2 additions.
    while (control->count() > devices.size())
        RemoveLastLine(control);
    for (int i = 0; i < control->count(); ++i)
        if (LineText(control, i) != devices[i].Name)
            SetLineText(control, i, devices[i].Name);
    for (qsizetype i = control->count(); i < devices.size(); ++i)
        control->addItem(devices[i].Name);
}

} // namespace

void SyncNameLines(QListWidget* list, const DeviceList& devices)
{
    SyncLines(list, devices);
}

void SyncNameLines(QComboBox* selector, const DeviceList& devices)
{
    SyncLines(selector, devices);
}

QWidget* FindControl(const QObject* root, int id)
{
    // A null root gives null instead of a search.
    return root ? root->findChild<QWidget*>(ControlName(id)) : nullptr;
}

namespace {
QFont VerdanaFont(int pixelSize)
{
    QFont font(QStringLiteral("Verdana"));
    // The style hint lets Qt pick a sans font when Verdana is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

QFont ControlFont()
{
    return VerdanaFont(12);
}

QFont SmallFont()
{
    return VerdanaFont(11);
}

QIcon IconFor(int number)
{
    const QImage image = IconImage(number);
    // An image that cannot be produced yields an empty icon rather than a broken pixmap.
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace vantora
