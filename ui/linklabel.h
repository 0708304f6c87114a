#pragma once

#include <QLabel>

namespace vantora {

// A one-line text that reacts to a click: blue, red while the pointer is over
// it, never underlined, with the pointing hand.
class LinkLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkLabel)

public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
    ~LinkLabel() override;

    bool IsHovered() const { return m_hovered; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetHovered(bool hovered);

    bool m_hovered = false;
};

} // namespace vantora
