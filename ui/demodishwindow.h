#pragma once

#include "views/demodishview.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vantora {

// The demo dish's controls for a copy of the program started without a
// terminal: arrow buttons and the arrow keys turn it (left and right in
// azimuth, up and down in elevation), "-" and "+" change the step.
class DemoDishWindow final : public QWidget, public DemoDishView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemoDishWindow)

public:
    explicit DemoDishWindow(QWidget* parent = nullptr);
    ~DemoDishWindow() override;

    void Present() override;
    void ShowDish(double azimuth, double elevation, double step) override;
    // Captions again in the current language.
    void Relabel();

    QLabel* Position() const { return m_position; }

signals:
    // Steps to the right (azimuth) and up (elevation); negative the other way.
    void turnRequested(int azimuthSteps, int elevationSteps);
    // Positive: coarser, negative: finer.
    void stepChangeRequested(int coarser);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_hint = nullptr;
    QLabel* m_position = nullptr;
    QPushButton* m_finer = nullptr;
    QPushButton* m_coarser = nullptr;
    double m_azimuth = 0;
    double m_elevation = 0;
    double m_step = 0;
    bool m_known = false;
};

} // namespace vantora
