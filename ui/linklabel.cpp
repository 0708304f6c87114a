/*
 * Gives the clickable label its behaviour: entering and leaving recolour the text through the
 * palette's window-text colour and record the hover state, and a left-button release inside the
 * label emits clicked. Each handler still passes the event on to QLabel.
 */
#include "ui/linklabel.h"

#include <QMouseEvent>

namespace vantora {

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    SetHovered(false);
}

LinkLabel::~LinkLabel() = default;

void LinkLabel::SetHovered(bool hovered)
{
    m_hovered = hovered;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, hovered ? QColor(255, 0, 0) : QColor(0, 0, 255));
    setPalette(colours);
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    SetHovered(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event)
{
    SetHovered(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the rectangle, such as a press dragged off the label, emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace vantora
