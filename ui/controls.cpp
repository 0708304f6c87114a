#include "ui/controls.h"

#include "resources/icons.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace vantora {

QString ControlName(int id)
{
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
    label->setTextFormat(Qt::PlainText);
    return label;
}

QWidget* FindControl(const QObject* root, int id)
{
    return root ? root->findChild<QWidget*>(ControlName(id)) : nullptr;
}

namespace {
QFont VerdanaFont(int pixelSize)
{
    QFont font(QStringLiteral("Verdana"));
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
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace vantora
