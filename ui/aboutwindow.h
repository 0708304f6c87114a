#pragma once

#include <QWidget>

namespace vantora {

// Window 2: the information window, built on each opening and destroyed on closing.
class AboutWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutWindow)

public:
    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;
};

} // namespace vantora
