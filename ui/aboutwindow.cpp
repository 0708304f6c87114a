#include "ui/aboutwindow.h"

#include "i18n/texts.h"
#include "support/openexternal.h"
#include "ui/controls.h"
#include "ui/linklabel.h"

#include <QGroupBox>
#include <QLabel>
#include <QShortcut>
#include <QUrl>

namespace vantora {

namespace {

QLabel* TextLabel(QWidget* parent, const QFont& font)
{
    QLabel* label = PlainLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(font);
    return label;
}

} // namespace

AboutWindow::AboutWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("window2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vantora"));
    setFixedSize(WindowWidth, WindowHeight);

    // The title in the default control font, everything else in the smaller one.
    const QFont small = SmallFont();
    m_title = Place(TextLabel(this, ControlFont()), 89, 15, 15, 480, 25);
    m_aboutText = Place(TextLabel(this, small), 90, 25, 70, 460, 35);
    m_licenseText = Place(TextLabel(this, small), 91, 25, 145, 460, 50);
    m_hotkeys1 = Place(TextLabel(this, small), 92, 25, 235, 225, 75);
    m_hotkeys2 = Place(TextLabel(this, small), 93, 260, 235, 225, 75);
    auto* support = TextLabel(this, small);
    support->setText(QStringLiteral("Support"));
    support->setGeometry(25, 350, 60, 15);
    m_helpLink = Place(new LinkLabel(HostOf(HelpPageUrl), this), 53, 95, 350, 150, 15);
    m_helpLink->setFont(small);
    m_donateLabel = Place(TextLabel(this, small), 87, 25, 365, 60, 15);
    m_donationLink = Place(new LinkLabel(HostOf(DonationPageUrl), this), 54, 95, 365, 150, 15);
    m_donationLink->setFont(small);
    m_informationFrame = Place(new QGroupBox(this), 27, 10, 45, 480, 65);
    m_licenseFrame = Place(new QGroupBox(this), 30, 10, 120, 480, 80);
    auto* hotkeysFrame = Place(new QGroupBox(QStringLiteral("Hotkeys"), this), 28, 10, 210, 480, 105);
    auto* linksFrame = Place(new QGroupBox(QStringLiteral("Hyperlinks"), this), 29, 10, 325, 480, 70);
    for (QGroupBox* frame : { m_informationFrame, m_licenseFrame, hotkeysFrame, linksFrame }) {
        frame->setFont(small);
        frame->lower();
    }
    Relabel();

    connect(m_helpLink, &LinkLabel::clicked, this,
        [] { OpenExternal(QStringLiteral("Internet"), QLatin1String(HelpPageUrl)); });
    connect(m_donationLink, &LinkLabel::clicked, this,
        [] { OpenExternal(QStringLiteral("Internet"), QLatin1String(DonationPageUrl)); });

    for (const Qt::Key key : { Qt::Key_Escape, Qt::Key_F1 }) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    auto* cycle = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(cycle, &QShortcut::activated, this, &AboutWindow::cycleLanguageRequested);

    if (parent)
        move(parent->geometry().center() - rect().center());
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::Relabel()
{
    m_title->setText(Text(TextAboutTitle));
    m_aboutText->setText(Text(TextAboutText));
    m_licenseText->setText(Text(TextLicenseText));
    m_hotkeys1->setText(Text(TextHotkeys1));
    m_hotkeys2->setText(Text(TextHotkeys2));
    m_donateLabel->setText(Text(TextDonate));
    m_informationFrame->setTitle(Text(TextInformation));
    m_licenseFrame->setTitle(Text(TextLicense));
}

QString AboutWindow::HostOf(const char* url)
{
    return QUrl(QLatin1String(url)).host();
}

} // namespace vantora
