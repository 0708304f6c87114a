/*
 * Builds the fixed-size device list window: a list of device names, a form for one device and the
 * general settings, each control placed at its own spot and captioned from the texts table. Most
 * buttons and shortcuts only emit request signals; the editing code answers through the view
 * methods (ShowDeviceNames, SelectLine, RemoveLine, ShowWebPort, CheckHttps) that update the
 * widgets. The list reads its profiles from an attached DeviceList the window does not own, and
 * selecting a line copies that profile into the form. Writes made by the program are kept away
 * from the user-only signals by signal blockers, focus checks and use of clicked rather than
 * toggled. Closing only hides the window.
 */
#include "ui/devicelistwindow.h"

#include "core/devicelistedit.h"
#include "i18n/texts.h"
#include "ui/controls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

namespace vantora {

namespace {

// The web and stream ports an empty form starts with; ClearDeviceForm writes both.
constexpr int DefaultWebPort = 80;
constexpr int DefaultStreamPort = 8001;
// A port box takes five digits, so that a mistyped port is seen and refused
// rather than cut to fit.
constexpr int HighestTypedPort = 99999;
constexpr int ShowPasswordId = 94;

// A number box changed with its arrows (or arrow keys) only; typing is refused.
class ArrowSpinBox final : public QSpinBox
{
public:
    // The caller gives the range, for example 3 to 10 for the speech pause and 3 to 20 for the
    // time-out.
    ArrowSpinBox(int minimum, int maximum, QWidget* parent)
        : QSpinBox(parent)
    {
        setRange(minimum, maximum);
        // Only the inner line edit is read-only, so the spin box's own stepping stays enabled.
        lineEdit()->setReadOnly(true);
    }
};

// A port box whose value 0 is an empty field: what an empty or unusable
// stored port shows as, so that "Save" refuses it instead of storing 1.
class PortBox final : public QSpinBox
{
public:
    explicit PortBox(QWidget* parent)
        : QSpinBox(parent)
    {
        // The range starts at 0 so that the empty field is itself a value. The top allows five
        // digits, so a typed 70000 stays whole on screen instead of being cut to 7000.
        setRange(0, HighestTypedPort);
    }

protected:
    QString textFromValue(int value) const override
    {
        // Value 0 is drawn as an empty field; every other value as its digits.
        return value == 0 ? QString() : QSpinBox::textFromValue(value);
    }
    int valueFromText(const QString& text) const override
    {
        // Empty text reads back as 0, so cleanText() is empty and ShownForm passes an empty port
        // on.
        return text.trimmed().isEmpty() ? 0 : QSpinBox::valueFromText(text);
    }
    QValidator::State validate(QString& text, int& pos) const override
    {
        // Without this, the base validator would treat empty text as unfinished and put the last
        // value back when editing ends.
        return text.trimmed().isEmpty() ? QValidator::Acceptable : QSpinBox::validate(text, pos);
    }
    // The arrows never step into the empty field.
    StepEnabled stepEnabled() const override
    {
        StepEnabled steps = QSpinBox::stepEnabled();
        // At 1 the down arrow would land on the empty 0, and at 0 there is nothing lower, so both
        // disable it; 2 still steps down to 1.
        if (value() <= 1)
            steps &= ~StepDownEnabled;
        return steps;
    }
};

// Ports are kept as text; the box shows the text's number, or nothing for a
// text that is no port.
void SetPortText(QSpinBox* box, const QString& text)
{
    // setValue clamps into the box's range, so any number FormPortNumber returns ends up between 0
    // and 99999.
    box->setValue(FormPortNumber(text));
}

} // namespace

Qt::KeyboardModifier ControlKeyModifier(platform::OperatingSystem os)
{
    return os == platform::OperatingSystem::MacOS ? Qt::MetaModifier : Qt::ControlModifier;
}

QKeyCombination DeviceListSaveKey(platform::OperatingSystem os)
{
    return QKeyCombination(ControlKeyModifier(os), Qt::Key_S);
}

// CustomizeWindowHint with only the title and close hints leaves a title bar with a close button
// and no minimise or maximise buttons.
DeviceListWindow::DeviceListWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("window1"));
    setFixedSize(WindowWidth, WindowHeight);
    // The controls must exist before Relabel captions them and ClearDeviceForm writes the default
    // ports and moves the focus.
    CreateControls();
    CreateShortcuts();
    Relabel();
    ClearDeviceForm();
    // Centres the window in the primary screen's free area; with no primary screen it stays where
    // Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

DeviceListWindow::~DeviceListWindow() = default;

// Creates each control as a direct child of the window, not of a frame, and wires the controls to
// the signals and slots.
void DeviceListWindow::CreateControls()
{
    m_listFrame = Place(new QGroupBox(this), 24, 10, 10, 180, 345);
    m_dataFrame = Place(new QGroupBox(this), 26, 200, 10, 210, 345);
    m_generalFrame = Place(new QGroupBox(this), 25, 10, 365, 400, 175);
    m_list = Place(new QListWidget(this), 50, 20, 35, 160, 265);
    // With single selection, SelectedRow's first selected item is the only one.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_delete = Place(new QPushButton(this), 12, 20, 320, 100, 25);
    m_up = Place(new QToolButton(this), 17, 125, 320, 25, 25);
    m_up->setIcon(IconFor(113));
    m_down = Place(new QToolButton(this), 13, 155, 320, 25, 25);
    m_down->setIcon(IconFor(104));
    m_nameLabel = Place(PlainLabel(this), 40, 210, 35, 190, 20);
    m_name = Place(new QLineEdit(this), 79, 210, 55, 190, 25);
    m_addressLabel = Place(PlainLabel(this), 37, 210, 90, 190, 20);
    m_address = Place(new QLineEdit(this), 78, 210, 110, 190, 25);
    m_userLabel = Place(PlainLabel(this), 48, 210, 145, 190, 20);
    m_user = Place(new QLineEdit(this), 81, 210, 165, 190, 25);
    m_passwordLabel = Place(PlainLabel(this), 41, 210, 200, 190, 20);
    m_password = Place(new QLineEdit(this), 80, 210, 220, 128, 25);
    m_password->setEchoMode(QLineEdit::Password);
    m_showPassword = Place(new QToolButton(this), ShowPasswordId, 343, 220, 57, 25);
    m_showPassword->setCheckable(true);
    m_webPortLabel = Place(PlainLabel(this), 43, 210, 255, 190, 20);
    m_webPort = Place(new PortBox(this), 75, 210, 275, 95, 25);
    m_https = Place(new QCheckBox(QStringLiteral("HTTPS"), this), 19, 320, 275, 80, 25);
    m_clean = Place(new QPushButton(this), 10, 210, 320, 80, 25);
    m_add = Place(new QPushButton(this), 9, 300, 320, 100, 25);
    m_streamPortLabel = Place(PlainLabel(this), 42, 20, 385, 110, 20);
    m_streamPort = Place(new PortBox(this), 74, 20, 405, 100, 25);
    m_speakPauseLabel = Place(PlainLabel(this), 46, 165, 385, 100, 20);
    m_speakPause = Place(new ArrowSpinBox(3, 10, this), 76, 165, 405, 80, 25);
    m_timeoutLabel = Place(PlainLabel(this), 47, 290, 385, 110, 20);
    m_timeout = Place(new ArrowSpinBox(3, 20, this), 77, 290, 405, 80, 25);
    m_vlcPathLabel = Place(PlainLabel(this), 49, 20, 440, 380, 20);
    m_vlcPath = Place(new QLineEdit(this), 82, 20, 460, 350, 25);
    m_searchVlc = Place(new QPushButton(QStringLiteral(".."), this), 18, 375, 460, 25, 25);
    m_speakAuto = Place(new QCheckBox(this), 20, 20, 505, 245, 25);
    m_save = Place(new QPushButton(this), 16, 300, 505, 100, 25);
    // None of the controls is a child of a frame, so the frames are sent to the bottom to keep
    // them from covering the controls over them.
    for (QGroupBox* frame : { m_listFrame, m_dataFrame, m_generalFrame })
        frame->lower();

    // The keyboard focus walks the controls by their places, top to bottom
    // and left to right.
    QList<QWidget*> order;
    // Only direct children that take Tab focus join the chain; labels and frames are left out.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->focusPolicy() & Qt::TabFocus)
            order << child;
    // Sorted by (y, x): the name field at y 55 comes before the address at y 110, and the password
    // at x 210 before its show button at x 343 on the same row. The stable sort keeps creation
    // order for equal places.
    std::stable_sort(order.begin(), order.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_name->setFocus();

    connect(m_save, &QPushButton::clicked, this, &DeviceListWindow::saveDeviceRequested);
    connect(m_add, &QPushButton::clicked, this, &DeviceListWindow::addDeviceRequested);
    // Clean acts inside the window and empties the form without asking the editing code.
    connect(m_clean, &QPushButton::clicked, this, &DeviceListWindow::ClearDeviceForm);
    connect(m_delete, &QPushButton::clicked, this, &DeviceListWindow::deleteDeviceRequested);
    connect(m_up, &QToolButton::clicked, this, &DeviceListWindow::moveUpRequested);
    connect(m_down, &QToolButton::clicked, this, &DeviceListWindow::moveDownRequested);
    connect(m_searchVlc, &QPushButton::clicked, this, &DeviceListWindow::searchVlcPathRequested);
    // One handler for four controls: any change, by the user or by ShowVlcPath, sends a full
    // snapshot of the general settings.
    const auto general = [this] { emit generalSettingsChanged(ShownGeneralSettings()); };
    connect(m_timeout, &QSpinBox::valueChanged, this, general);
    connect(m_speakPause, &QSpinBox::valueChanged, this, general);
    connect(m_speakAuto, &QCheckBox::toggled, this, general);
    connect(m_vlcPath, &QLineEdit::textChanged, this, general);
    // itemClicked refills the form even when the clicked line was already selected, which fires no
    // selection change; the selection signal covers keyboard moves.
    connect(m_list, &QListWidget::itemClicked, this, &DeviceListWindow::FillDeviceForm);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &DeviceListWindow::FillDeviceForm);
    // clicked comes only from the user, so CheckHttps setting the box from code sends no
    // httpsClicked.
    connect(m_https, &QCheckBox::clicked, this, &DeviceListWindow::httpsClicked);
    connect(m_showPassword, &QToolButton::toggled, this,
        [this](bool shown) { m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    // Only what the user does to the web port counts, not what the program writes.
    connect(m_webPort, &QSpinBox::valueChanged, this, [this](int port) {
        // A value written by ShowWebPort while the box lacks focus is not reported; ShowInForm and
        // ClearDeviceForm block the box's signals for the case where it has focus.
        if (m_webPort->hasFocus())
            emit webPortEdited(port);
    });
}

void DeviceListWindow::CreateShortcuts()
{
    // The slot may be a QWidget member or one of this class's signals; the object name lets each
    // shortcut be found by name.
    auto add = [this](const QKeySequence& keys, const char* name, auto slot) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setObjectName(QLatin1String(name));
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    // Escape and F5 both just hide the window.
    add(QKeySequence(Qt::Key_Escape), "shortcutEscape", &QWidget::hide);
    add(QKeySequence(Qt::Key_F5), "shortcutF5", &QWidget::hide);
    add(QKeySequence(Qt::Key_F6), "shortcutF6", &DeviceListWindow::cycleLanguageRequested);
    // Control+S with the key labelled Control on every platform, including macOS.
    add(QKeySequence(DeviceListSaveKey(platform::CurrentOperatingSystem())), "shortcutSave",
        &DeviceListWindow::saveDeviceRequested);
}

GeneralSettings DeviceListWindow::ShownGeneralSettings() const
{
    // Read fresh from the widgets at each call, so it always matches what is on screen.
    return GeneralSettings { m_timeout->value(), m_speakPause->value(), m_speakAuto->isChecked(),
        m_vlcPath->text() };
}

void DeviceListWindow::ShowVlcPath(const QString& path)
{
    m_vlcPath->setText(path);
}

DeviceProfile DeviceListWindow::ShownForm() const
{
    DeviceProfile form;
    form.Name = m_name->text();
    form.Address = m_address->text();
    form.User = m_user->text();
    form.Pass = m_password->text();
    // cleanText() is empty for the empty field (value 0) and the digits otherwise.
    form.WebPort = m_webPort->cleanText();
    form.VlcPort = m_streamPort->cleanText();
    return form;
}

bool DeviceListWindow::ShownHttps() const
{
    return m_https->isChecked();
}

void DeviceListWindow::ShowDeviceNames(const DeviceList& devices)
{
    SyncNameLines(m_list, devices);
}

void DeviceListWindow::SelectLine(int line)
{
    // Selecting from code must not run FillDeviceForm through the list's selection signal.
    const QSignalBlocker block(m_list);
    SelectRow(line);
}

void DeviceListWindow::RemoveLine(int line)
{
    // Rows outside the list, such as -1 for no selection, are ignored.
    if (line < 0 || line >= m_list->count())
        return;
    const QSignalBlocker block(m_list);
    // takeItem hands the item over to the caller, so it is deleted here.
    delete m_list->takeItem(line);
}

void DeviceListWindow::CheckHttps(bool checked)
{
    m_https->setChecked(checked);
}

void DeviceListWindow::ShowWebPort(int port)
{
    // The value is clamped to 0..99999; no webPortEdited is sent unless the box has the focus.
    m_webPort->setValue(port);
}

void DeviceListWindow::Relabel()
{
    // The title and the list frame show the same text.
    setWindowTitle(Text(TextDeviceList));
    m_listFrame->setTitle(Text(TextDeviceList));
    m_dataFrame->setTitle(Text(TextDeviceData));
    m_generalFrame->setTitle(Text(TextGeneral));
    m_delete->setText(Text(TextDelete));
    m_up->setToolTip(Text(TextMoveUpTip));
    m_down->setToolTip(Text(TextMoveDownTip));
    m_nameLabel->setText(Text(TextName));
    m_name->setToolTip(Text(TextNameTip));
    m_addressLabel->setText(Text(TextAddress));
    m_address->setToolTip(Text(TextAddressTip));
    m_userLabel->setText(Text(TextUser));
    m_user->setToolTip(Text(TextUserTip));
    m_passwordLabel->setText(Text(TextPassword));
    m_password->setToolTip(Text(TextPasswordTip));
    m_showPassword->setText(Text(TextShowPassword));
    m_showPassword->setToolTip(Text(TextShowPasswordTip));
    m_webPortLabel->setText(Text(TextWebPort));
    m_https->setToolTip(Text(TextHttpsTip));
    m_clean->setText(Text(TextClean));
    m_clean->setToolTip(Text(TextCleanTip));
    m_add->setText(Text(TextAdd));
    m_add->setToolTip(Text(TextAddTip));
    m_streamPortLabel->setText(Text(TextStreamPort));
    m_streamPort->setToolTip(Text(TextStreamPortTip));
    m_speakPauseLabel->setText(Text(TextSpeakPause));
    m_speakPause->setToolTip(Text(TextSpeakPauseTip));
    m_timeoutLabel->setText(Text(TextTimeout));
    m_timeout->setToolTip(Text(TextTimeoutTip));
    m_vlcPathLabel->setText(Text(TextVlcPath));
    m_vlcPath->setToolTip(Text(TextVlcPath));
    m_searchVlc->setToolTip(Text(TextSearchVlcTip));
    m_speakAuto->setText(Text(TextSpeakAutostart));
    m_save->setText(Text(TextSave));
}

int DeviceListWindow::SelectedRow() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // -1 when nothing is selected.
    return selected.isEmpty() ? -1 : m_list->row(selected.first());
}

void DeviceListWindow::SelectRow(int row)
{
    // A valid row replaces the whole selection; any other row clears both the selection and the
    // current row, so nothing is current either.
    if (row >= 0 && row < m_list->count()) {
        m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    } else {
        m_list->clearSelection();
        m_list->setCurrentRow(-1);
    }
}

void DeviceListWindow::FillDeviceForm()
{
    const int row = SelectedRow();
    // Nothing happens with no selection, no attached list, or a line the list does not hold, for
    // example row 3 of a three-device list; the form keeps what it showed.
    if (row < 0 || !m_devices || row >= m_devices->size())
        return;
    ShowInForm(m_devices->at(row));
}

void DeviceListWindow::ShowInForm(const DeviceProfile& profile)
{
    // What the program writes is no user change of the port, even while the
    // port box has the focus.
    const QSignalBlocker block(m_webPort);
    m_name->setText(profile.Name);
    m_address->setText(profile.Address);
    m_user->setText(profile.User);
    m_password->setText(profile.Pass);
    // Each newly shown profile starts with its password masked.
    m_showPassword->setChecked(false);
    SetPortText(m_webPort, profile.WebPort);
    SetPortText(m_streamPort, profile.VlcPort);
    // Checked only when HTTPS is exactly 1; every other value shows unchecked.
    m_https->setChecked(profile.HTTPS == 1);
}

void DeviceListWindow::ClearDeviceForm()
{
    // Writing the default ports must not count as a user edit of the web port.
    const QSignalBlocker block(m_webPort);
    m_name->clear();
    m_address->clear();
    m_user->clear();
    m_password->clear();
    m_showPassword->setChecked(false);
    m_webPort->setValue(DefaultWebPort);
    m_streamPort->setValue(DefaultStreamPort);
    m_https->setChecked(false);
    // The focus goes to the name so that typing starts the next device.
    m_name->setFocus();
}

void DeviceListWindow::closeEvent(QCloseEvent* event)
{
    // The close is refused and the window hidden, so the window and its contents remain and can be
    // shown again.
    event->ignore();
    hide();
}

} // namespace vantora
