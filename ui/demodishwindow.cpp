/*
 * Builds the demo dish's tool window and turns its buttons and keys into requests to turn the dish
 * or change the step; it moves nothing itself. The arrow buttons and arrow keys emit the same
 * turnRequested pairs, and the finer and coarser buttons emit the same stepChangeRequested values
 * as the minus and plus keys. ShowDish stores the last position and step it is given, and Relabel
 * formats them. The position line therefore stays empty until the first ShowDish and is rewritten
 * in the current language on each relabel.
 */
#include "ui/demodishwindow.h"

#include "i18n/texts.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vantora {

DemoDishWindow::DemoDishWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("demoDish"));
    auto* layout = new QVBoxLayout(this);
    m_hint = new QLabel(this);
    m_hint->setWordWrap(true);
    m_hint->setMinimumWidth(300);
    layout->addWidget(m_hint);

    auto* arrows = new QGridLayout;
    // Each button is placed in a three-by-three grid and always emits the fixed step pair it was
    // made with. For example, the left button at row 1, column 0 sends (-1, 0).
    const auto arrow = [this, arrows](Qt::ArrowType type, int row, int column, int azimuth, int elevation) {
        auto* button = new QToolButton(this);
        button->setArrowType(type);
        button->setMinimumSize(40, 40);
        // Auto repeat keeps emitting clicks while the button is held, so holding it turns the dish
        // step after step.
        button->setAutoRepeat(true);
        // The buttons never take focus, so the window keeps it and the arrow keys reach
        // keyPressEvent rather than moving focus between buttons.
        button->setFocusPolicy(Qt::NoFocus);
        arrows->addWidget(button, row, column, Qt::AlignCenter);
        connect(button, &QToolButton::clicked, this,
            [this, azimuth, elevation] { emit turnRequested(azimuth, elevation); });
        return button;
    };
    arrow(Qt::UpArrow, 0, 1, 0, 1)->setObjectName(QStringLiteral("up"));
    arrow(Qt::LeftArrow, 1, 0, -1, 0)->setObjectName(QStringLiteral("left"));
    arrow(Qt::RightArrow, 1, 2, 1, 0)->setObjectName(QStringLiteral("right"));
    arrow(Qt::DownArrow, 2, 1, 0, -1)->setObjectName(QStringLiteral("down"));
    layout->addLayout(arrows);

    auto* steps = new QHBoxLayout;
    m_finer = new QPushButton(this);
    m_coarser = new QPushButton(this);
    for (QPushButton* button : { m_finer, m_coarser }) {
        button->setFocusPolicy(Qt::NoFocus);
        steps->addWidget(button);
    }
    // -1 asks for a finer step and +1 for a coarser one, matching the minus and plus keys.
    connect(m_finer, &QPushButton::clicked, this, [this] { emit stepChangeRequested(-1); });
    connect(m_coarser, &QPushButton::clicked, this, [this] { emit stepChangeRequested(1); });
    layout->addLayout(steps);

    m_position = new QLabel(this);
    m_position->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_position);
    Relabel();
}

DemoDishWindow::~DemoDishWindow() = default;

void DemoDishWindow::Present()
{
    show();
    // raise and activateWindow bring a window that is already open to the front and give it the
    // keyboard.
    raise();
    activateWindow();
}

void DemoDishWindow::ShowDish(double azimuth, double elevation, double step)
{
    m_azimuth = azimuth;
    m_elevation = elevation;
    m_step = step;
    // From here on, Relabel shows the position instead of an empty line.
    m_known = true;
    Relabel();
}

void DemoDishWindow::Relabel()
{
    setWindowTitle(Text(TextDemoDish));
    m_hint->setText(Text(TextDemoDishHint));
    m_finer->setText(Text(TextDemoFiner));
    m_coarser->setText(Text(TextDemoCoarser));
    // Each value is shown with two decimals, so an azimuth of 12.5 appears as 12.50.
    m_position->setText(m_known
            ? Text(TextDemoDishPosition)
                  .arg(QString::number(m_azimuth, 'f', 2), QString::number(m_elevation, 'f', 2),
                      QString::number(m_step, 'f', 2))
            : QString());
}

void DemoDishWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        emit turnRequested(-1, 0);
        return;
    case Qt::Key_Right:
        emit turnRequested(1, 0);
        return;
    case Qt::Key_Up:
        emit turnRequested(0, 1);
        return;
    case Qt::Key_Down:
        emit turnRequested(0, -1);
        return;
    case Qt::Key_Minus:
        emit stepChangeRequested(-1);
        return;
    case Qt::Key_Plus:
    // Key_Equal is accepted as well, so the unshifted key that carries + on many keyboards also
    // makes the step coarser.
    case Qt::Key_Equal:
        emit stepChangeRequested(1);
        return;
    default:
        break;
    }
    // Any other key goes to the base class, so default handling still applies.
    QWidget::keyPressEvent(event);
}

} // namespace vantora
