/*
 * Shows one web address both as selectable text and as a QR code image, with a combo box to choose
 * among several addresses. The code image comes from the CodeMaker passed in at construction, so
 * the window draws no code itself. SetAddresses fills the combo and shows the first address, and
 * picking another line in the combo goes through ShowAddress, which sets the text, makes the code
 * and resizes the window. Present fills and shows the window, and Withdraw or Escape closes it.
 */
#include "ui/phoneviewwindow.h"

#include "i18n/texts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace vantora {

namespace {

// Pixels per module: a code of a long address (about 60 modules) stays
// under 400 pixels and is read easily from a laptop screen.
constexpr int CodeScale = 5;

} // namespace

PhoneViewWindow::PhoneViewWindow(CodeMaker makeCode, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_makeCode(std::move(makeCode))
{
    setObjectName(QStringLiteral("phoneViewWindow"));
    m_intro = new QLabel(this);
    m_intro->setWordWrap(true);
    m_choiceLabel = new QLabel(this);
    m_choice = new QComboBox(this);
    m_choiceLabel->setBuddy(m_choice);
    m_address = new QLabel(this);
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_address->setObjectName(QStringLiteral("phoneAddress"));
    QFont font = m_address->font();
    // A font set in pixels has no point size, so the pixel size is scaled instead; either branch
    // enlarges by a fifth, for example 10 pt becomes 12 pt and 15 px becomes 18 px.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.2);
    else
        font.setPixelSize(font.pixelSize() * 6 / 5);
    m_address->setFont(font);
    m_codeLabel = new QLabel(this);
    m_codeLabel->setAlignment(Qt::AlignCenter);

    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(m_choiceLabel);
    choiceRow->addWidget(m_choice, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_intro);
    layout->addLayout(choiceRow);
    layout->addWidget(m_address);
    layout->addWidget(m_codeLabel, 1);

    connect(m_choice, &QComboBox::currentTextChanged, this, &PhoneViewWindow::ShowAddress);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    Relabel();
}

PhoneViewWindow::~PhoneViewWindow() = default;

void PhoneViewWindow::SetAddresses(const QStringList& urls)
{
    m_choice->clear();
    m_choice->addItems(urls);
    // With one address or none there is nothing to choose, so the combo only takes input from two
    // addresses up.
    m_choice->setEnabled(urls.size() > 1);
    // value(0) gives an empty string for an empty list, which makes ShowAddress clear both the
    // text and the code.
    ShowAddress(urls.value(0));
}

QString PhoneViewWindow::ShownAddress() const
{
    return m_address->text();
}

void PhoneViewWindow::Present(const QStringList& urls)
{
    SetAddresses(urls);
    show();
    // raise brings an already shown window in front again.
    raise();
}

void PhoneViewWindow::Withdraw()
{
    close();
}

void PhoneViewWindow::Relabel()
{
    setWindowTitle(Text(TextPhoneView));
    m_intro->setText(Text(TextPhoneAddress));
    m_choiceLabel->setText(Text(TextPhoneInterface));
}

void PhoneViewWindow::ShowAddress(const QString& url)
{
    m_address->setText(url);
    // An empty address never reaches the maker and leaves a null image.
    m_code = url.isEmpty() ? QImage() : m_makeCode(url, CodeScale);
    // A null image, for an empty address or a text the maker could not fit, becomes an empty
    // pixmap, so the label shows no code.
    m_codeLabel->setPixmap(m_code.isNull() ? QPixmap() : QPixmap::fromImage(m_code));
    // The window follows the size of the new code.
    adjustSize();
}

} // namespace vantora
