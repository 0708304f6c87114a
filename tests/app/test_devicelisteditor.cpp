#include "app/application.h"
#include "app/devicelisteditor.h"
#include "core/sharedstate.h"
#include "i18n/texts.h"
#include "tests/common/fakeview.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"
#include "ui/windowbinding.h"
#include "ui/windowmanager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace vantora;
using vantora::testing::FakeView;

namespace {

// One receiver per letter, named by it: "ABCDE" is five receivers A to E,
// each with its own address and web port so that a mix-up shows.
DeviceList Devices(const QString& names)
{
    DeviceList devices;
    for (const QChar name : names) {
        DeviceProfile profile;
        profile.Name = name;
        profile.Address = QStringLiteral("%1.example").arg(name.toLower());
        profile.WebPort = QString::number(8000 + name.unicode());
        profile.User = QStringLiteral("user ") + name;
        devices << profile;
    }
    return devices;
}

QString Names(const DeviceList& devices)
{
    QString names;
    for (const DeviceProfile& profile : devices)
        names += profile.Name;
    return names;
}

// The windows as the program builds them, with the editor on a list of its own.
struct Editing
{
    MainWindow main;
    DeviceListWindow window { &main };
    WindowManager manager { main, window };
    DeviceList devices;
    FakeView view;
    int saves = 0;
    DeviceListEditor editor { main, window, devices, view, [this] { ++saves; } };
    // Wired as the application wires it.
    const bool wired = (ConnectDeviceListEditor(editor, window, main), true);
    QSignalSpy chosen { &main, &MainWindow::receiverChosen };
    QSignalSpy invalidated { &editor, &DeviceListEditor::channelsInvalidated };

    // `names` as the device list, line `list` selected in the window and line
    // `receiver` in the receiver selector (-1: none).
    void Start(const QString& names, int list, int receiver)
    {
        devices = Devices(names);
        const AppSettings settings { QStringLiteral("English"), 5, 1, 4, QString(), receiver };
        ApplySettingsToWindows(main, window, settings, devices);
        main.ReceiverSelector()->setCurrentIndex(receiver);
        window.SelectRow(list);
        if (list < 0)
            window.ClearDeviceForm();
        chosen.clear();
    }

    void Type(const QString& name, const QString& address, int webPort = 80, bool https = false)
    {
        window.NameField()->setText(name);
        window.AddressField()->setText(address);
        window.UserField()->setText(QStringLiteral("root"));
        window.PasswordField()->setText(QStringLiteral("s e c"));
        window.WebPortBox()->setValue(webPort);
        window.StreamPortBox()->setValue(8002);
        window.HttpsBox()->setChecked(https);
    }

    QString ListNames() const
    {
        QString names;
        for (int i = 0; i < window.DeviceNames()->count(); ++i)
            names += window.DeviceNames()->item(i)->text();
        return names;
    }

    QString SelectorNames() const
    {
        QString names;
        for (int i = 0; i < main.ReceiverSelector()->count(); ++i)
            names += main.ReceiverSelector()->itemText(i);
        return names;
    }

    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const FakeView::Message& message : view.Messages()) {
            if (message.icon != MessageIcon::Caution)
                texts << QStringLiteral("(wrong icon)");
            texts << message.text;
        }
        return texts;
    }
};

} // namespace

class TestDeviceListEditor final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deleteDevice_data();
    void deleteDevice();
    void moveDevice_data();
    void moveDevice();
    void addDevice_data();
    void addDevice();
    void credentialsWithLeadingBlanksAreRefused_data();
    void credentialsWithLeadingBlanksAreRefused();
    void saveDevice_data();
    void saveDevice();
    void editedReceiverReachesItsUsers();
    void unusableStoredPortShowsEmpty_data();
    void unusableStoredPortShowsEmpty();
    void httpsCoupling_data();
    void httpsCoupling();
    void thousandReceiversStayInStep();

private:
    std::unique_ptr<Editing> m_e;
};

void TestDeviceListEditor::init()
{
    LoadTexts(QStringLiteral("English"));
    m_e = std::make_unique<Editing>();
}

void TestDeviceListEditor::cleanup()
{
    m_e.reset();
}

void TestDeviceListEditor::deleteDevice_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("listAfter");
    QTest::addColumn<int>("receiverAfter");
    QTest::addColumn<bool>("receiverChanged");
    QTest::newRow("line 2 of five, receiver on 4") << "ABCDE" << 2 << 4 << "ABDE" << 1 << 3 << false;
    QTest::newRow("line 0, receiver on 0") << "ABCDE" << 0 << 0 << "BCDE" << 0 << 0 << true;
    QTest::newRow("the chosen receiver goes") << "ABCDE" << 3 << 3 << "ABCE" << 2 << 2 << true;
    QTest::newRow("nothing selected") << "ABCDE" << -1 << 3 << "ABCDE" << 0 << 3 << false;
    QTest::newRow("the only entry") << "A" << 0 << 0 << "" << -1 << -1 << true;
    QTest::newRow("no receiver chosen") << "ABC" << 1 << -1 << "AC" << 0 << -1 << false;
}

void TestDeviceListEditor::deleteDevice()
{
    QFETCH(QString, names);
    QFETCH(int, list);
    QFETCH(int, receiver);
    QFETCH(QString, after);
    QFETCH(int, listAfter);
    QFETCH(int, receiverAfter);
    QFETCH(bool, receiverChanged);
    Editing& e = *m_e;
    e.Start(names, list, receiver);
    e.window.DeviceNames()->setFocus();

    e.editor.DeleteDevice();

    QCOMPARE(Names(e.devices), after);
    QCOMPARE(e.ListNames(), after);
    QCOMPARE(e.SelectorNames(), after);
    QCOMPARE(e.window.SelectedRow(), listAfter);
    QCOMPARE(e.main.ReceiverSelector()->currentIndex(), receiverAfter);
    // The form shows the newly selected entry, or the defaults.
    const DeviceProfile shown = listAfter >= 0 ? e.devices[listAfter] : DeviceProfile();
    QCOMPARE(e.window.NameField()->text(), shown.Name);
    QCOMPARE(e.window.UserField()->text(), shown.User);
    QCOMPARE(e.window.WebPortBox()->value(), shown.WebPort.toInt());
    QCOMPARE(e.window.StreamPortBox()->value(), 8001);
    QCOMPARE(e.chosen.count(), receiverChanged ? 1 : 0);
    QVERIFY(e.view.Messages().isEmpty());
    QCOMPARE(e.saves, 0);
}

void TestDeviceListEditor::moveDevice_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("listAfter");
    QTest::newRow("up") << "ABCD" << 2 << 2 << true << "ACBD" << 1;
    QTest::newRow("down") << "ABCD" << 1 << 0 << false << "ACBD" << 2;
    QTest::newRow("up on the first line") << "ABCD" << 0 << 3 << true << "ABCD" << 0;
    QTest::newRow("down on the last line") << "ABCD" << 3 << 3 << false << "ABCD" << 3;
    QTest::newRow("no receiver chosen") << "ABCD" << 1 << -1 << true << "BACD" << 0;
}

void TestDeviceListEditor::moveDevice()
{
    QFETCH(QString, names);
    QFETCH(int, list);
    QFETCH(int, receiver);
    QFETCH(bool, up);
    QFETCH(QString, after);
    QFETCH(int, listAfter);
    Editing& e = *m_e;
    e.Start(names, list, receiver);

    e.editor.MoveDevice(up ? MoveDirection::Up : MoveDirection::Down);

    QCOMPARE(Names(e.devices), after);
    QCOMPARE(e.ListNames(), after);
    QCOMPARE(e.SelectorNames(), after);
    QCOMPARE(e.window.SelectedRow(), listAfter);
    QCOMPARE(e.window.NameField()->text(), QString(names.at(list)));
    // The receiver has to be chosen again and its channels are gone, also
    // when nothing moved.
    QCOMPARE(e.main.ReceiverSelector()->currentIndex(), -1);
    QCOMPARE(e.invalidated.count(), 1);
    QCOMPARE(e.chosen.count(), receiver >= 0 ? 1 : 0);
    QCOMPARE(e.saves, 0);

    // Without a selection in the list nothing happens at all.
    e.Start(names, -1, receiver);
    e.invalidated.clear();
    e.editor.MoveDevice(MoveDirection::Up);
    QCOMPARE(e.SelectorNames(), names);
    QCOMPARE(e.main.ReceiverSelector()->currentIndex(), receiver);
    QCOMPARE(e.invalidated.count(), 0);
}

void TestDeviceListEditor::addDevice_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("message");
    QTest::newRow("appended, receiver kept") << "ABC" << 1 << "N"
                                             << "n.example"
                                             << "ABCN"
                                             << "";
    QTest::newRow("no receiver chosen") << "ABC" << -1 << "N"
                                        << "n.example"
                                        << "ABCN"
                                        << "";
    QTest::newRow("first entry") << "" << -1 << "N"
                                 << "n.example"
                                 << "N"
                                 << "";
    QTest::newRow("name in other case") << "ABC" << 0 << "b"
                                        << "n.example"
                                        << "ABC"
                                        << "This name already exists !";
    QTest::newRow("blanks around an existing name") << "ABC" << 0 << " C "
                                                    << "n.example"
                                                    << "ABC"
                                                    << "This name already exists !";
    QTest::newRow("no name") << "ABC" << 0 << ""
                             << "n.example"
                             << "ABC"
                             << "Name, address, port can not be empty !";
    QTest::newRow("blank address") << "ABC" << 0 << "N"
                                   << "  "
                                   << "ABC"
                                   << "Name, address, port can not be empty !";
    // The password would go to the host after the "@".
    QTest::newRow("user in the address") << "ABC" << 0 << "N"
                                         << "box@other.host"
                                         << "ABC"
                                         << "Address is not valid !";
    QTest::newRow("port in the address") << "ABC" << 0 << "N"
                                         << "192.0.2.7:8080"
                                         << "ABC"
                                         << "Address is not valid !";
    QTest::newRow("both empty, existing name not looked at") << "" << -1 << ""
                                                             << ""
                                                             << ""
                                                             << "Name, address, port can not be empty !";
}

void TestDeviceListEditor::addDevice()
{
    QFETCH(QString, names);
    QFETCH(int, receiver);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, after);
    QFETCH(QString, message);
    Editing& e = *m_e;
    e.Start(names, names.isEmpty() ? -1 : 0, receiver);
    // The HTTPS box and port 443 do not make a new entry an HTTPS one.
    e.Type(name, address, 443, true);

    e.editor.AddDevice();

    QCOMPARE(Names(e.devices), after);
    QCOMPARE(e.ListNames(), after);
    QCOMPARE(e.SelectorNames(), after);
    QCOMPARE(e.MessageTexts(), message.isEmpty() ? QStringList() : QStringList { message });
    QCOMPARE(e.main.ReceiverSelector()->currentIndex(), receiver);
    QCOMPARE(e.window.NameField()->text(), name); // the form keeps what was typed
    QCOMPARE(e.window.HttpsBox()->isChecked(), true);
    QCOMPARE(e.chosen.count(), 0);
    QCOMPARE(e.saves, 0);
    if (message.isEmpty()) {
        QCOMPARE(e.window.SelectedRow(), -1);
        const DeviceProfile& added = e.devices.last();
        QCOMPARE(added.WebPort, QStringLiteral("443"));
        QCOMPARE(added.VlcPort, QStringLiteral("8002"));
        QCOMPARE(added.HTTPS, 0);
        QCOMPARE(added.Pass, QStringLiteral("s e c"));
        // Selected afterwards, the new entry shows the box unchecked.
        e.window.SelectRow(e.devices.size() - 1);
        QCOMPARE(e.window.HttpsBox()->isChecked(), false);
    } else {
        QCOMPARE(e.window.SelectedRow(), names.isEmpty() ? -1 : 0);
    }
}

void TestDeviceListEditor::credentialsWithLeadingBlanksAreRefused_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::newRow("Add, password") << false << "root"
                                   << "  pa ss";
    QTest::newRow("Add, user") << false << " root"
                               << "pw";
    QTest::newRow("Save, password with a tab") << true << "root"
                                               << "\tpw";
    QTest::newRow("Save, user") << true << "  root"
                                << "pw";
}

void TestDeviceListEditor::credentialsWithLeadingBlanksAreRefused()
{
    QFETCH(bool, save);
    QFETCH(QString, user);
    QFETCH(QString, pass);
    Editing& e = *m_e;
    e.Start(QStringLiteral("ABC"), 1, 0);
    e.Type(QStringLiteral("N"), QStringLiteral("n.example"));
    e.window.UserField()->setText(user);
    e.window.PasswordField()->setText(pass);
    const DeviceList before = e.devices;

    if (save)
        e.editor.SaveDevice();
    else
        e.editor.AddDevice();

    QCOMPARE(e.MessageTexts(),
        QStringList { QStringLiteral("User name and password must not begin with a blank !") });
    QCOMPARE(e.devices, before);
    QCOMPARE(e.saves, 0);
    // The form keeps what was typed, to be corrected.
    QCOMPARE(e.window.PasswordField()->text(), pass);
}

void TestDeviceListEditor::saveDevice_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer"); // to the empty-list question: 1 Yes, 0 No, -1 not asked
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("receiverAfter");
    QTest::addColumn<int>("saves");
    QTest::addColumn<QString>("message");
    QTest::newRow("replaces the selected line") << "ABC" << 1 << 0 << "X" << -1 << "AXC" << 0 << 1 << "";
    QTest::newRow("rename to an existing name") << "ABC" << 1 << 0 << "C" << -1 << "ACC" << 0 << 1 << "";
    QTest::newRow("no line selected: settings only")
        << "ABC" << -1 << 2 << "X" << -1 << "ABC" << 2 << 1 << "";
    QTest::newRow("one entry, no receiver: chosen now") << "A" << 0 << -1 << "X" << -1 << "X" << 0 << 1 << "";
    QTest::newRow("empty list, Yes") << "" << -1 << -1 << "X" << 1 << "X" << 0 << 0 << "";
    QTest::newRow("empty list, No") << "" << -1 << -1 << "X" << 0 << "" << -1 << 0 << "";
    QTest::newRow("no name") << "ABC" << 1 << 0 << "" << -1 << "ABC" << 0 << 0
                             << "Name, address, port can not be empty !";
    QTest::newRow("empty list, no name: no question")
        << "" << -1 << -1 << "" << -1 << "" << -1 << 0 << "Name, address, port can not be empty !";
}

void TestDeviceListEditor::saveDevice()
{
    QFETCH(QString, names);
    QFETCH(int, list);
    QFETCH(int, receiver);
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(QString, after);
    QFETCH(int, receiverAfter);
    QFETCH(int, saves);
    QFETCH(QString, message);
    Editing& e = *m_e;
    e.Start(names, list, receiver);
    e.Type(name, QStringLiteral(" x.example "), 8080, true);
    if (answer >= 0)
        e.view.AnswerNext(answer == 1);

    e.editor.SaveDevice();

    QCOMPARE(Names(e.devices), after);
    QCOMPARE(e.ListNames(), after);
    QCOMPARE(e.SelectorNames(), after);
    QCOMPARE(e.main.ReceiverSelector()->currentIndex(), receiverAfter);
    QCOMPARE(e.saves, saves);
    QStringList expected;
    if (answer >= 0)
        expected << QStringLiteral("Device list is still empty ! Add to the Device list ?");
    if (!message.isEmpty())
        expected << message;
    QCOMPARE(e.MessageTexts(), expected);
    const QList<FakeView::Message> messages = e.view.Messages();
    QCOMPARE(!messages.isEmpty() && messages.first().question, answer >= 0);

    if (list >= 0 && message.isEmpty()) {
        // The replaced entry takes the form as it is, HTTPS box included.
        const DeviceProfile& saved = e.devices[list];
        QCOMPARE(saved.Name, name);
        QCOMPARE(saved.Address, QStringLiteral("x.example"));
        QCOMPARE(saved.WebPort, QStringLiteral("8080"));
        QCOMPARE(saved.HTTPS, 1);
        QCOMPARE(e.window.SelectedRow(), list);
        QCOMPARE(e.window.NameField()->text(), name);
    }
    if (answer == 1)
        QCOMPARE(e.devices.first().HTTPS, 0); // added as by "Add"
}

// The measuring loop keeps a copy of the chosen receiver; every edit that
// changes what the chosen line holds is told like a choice in the selector,
// so that copy is taken again, and the device list keeps its own selection.
void TestDeviceListEditor::editedReceiverReachesItsUsers()
{
    Editing& e = *m_e;
    e.Start(QStringLiteral("ABC"), 1, 1);
    e.Type(QStringLiteral("B"), QStringLiteral("moved.example"));
    e.editor.SaveDevice();
    QCOMPARE(e.chosen.count(), 1);
    QCOMPARE(e.chosen.first().first().toInt(), 1);

    // Saving another line leaves the chosen receiver alone.
    e.window.SelectRow(2);
    e.Type(QStringLiteral("C2"), QStringLiteral("c.example"));
    e.editor.SaveDevice();
    QCOMPARE(e.chosen.count(), 1);
    QCOMPARE(e.window.SelectedRow(), 2);

    // Deleting the chosen receiver chooses the one above it.
    e.window.SelectRow(1);
    e.editor.DeleteDevice();
    QCOMPARE(e.chosen.count(), 2);
    QCOMPARE(e.chosen.last().first().toInt(), 0);
    QCOMPARE(e.main.ReceiverSelector()->currentIndex(), 0);
    QCOMPARE(e.window.SelectedRow(), 0);
}

void TestDeviceListEditor::unusableStoredPortShowsEmpty_data()
{
    QTest::addColumn<QString>("webPort");
    QTest::addColumn<QString>("vlcPort");
    QTest::addColumn<QString>("webShown");
    QTest::addColumn<QString>("vlcShown");
    QTest::newRow("empty web port") << ""
                                    << "8001"
                                    << ""
                                    << "8001";
    QTest::newRow("empty streaming port") << "80"
                                          << ""
                                          << "80"
                                          << "";
    QTest::newRow("letters") << "http"
                             << "8001"
                             << ""
                             << "8001";
    QTest::newRow("0") << "0"
                       << "8001"
                       << ""
                       << "8001";
    QTest::newRow("above 65535") << "70000"
                                 << "8001"
                                 << ""
                                 << "8001";
    QTest::newRow("blanks around a port") << " 8080 "
                                          << "8001"
                                          << "8080"
                                          << "8001";
}

// A stored port that is no port shows as an empty field, never as the box's
// lowest number, and "Save" refuses it instead of storing a port nobody chose.
void TestDeviceListEditor::unusableStoredPortShowsEmpty()
{
    QFETCH(QString, webPort);
    QFETCH(QString, vlcPort);
    QFETCH(QString, webShown);
    QFETCH(QString, vlcShown);
    Editing& e = *m_e;
    e.Start(QStringLiteral("AB"), -1, 0);
    e.devices[1].WebPort = webPort;
    e.devices[1].VlcPort = vlcPort;
    const DeviceList stored = e.devices;

    e.window.SelectRow(1);
    QCOMPARE(e.window.WebPortBox()->text(), webShown);
    QCOMPARE(e.window.StreamPortBox()->text(), vlcShown);
    e.editor.SaveDevice();

    const bool usable = !webShown.isEmpty() && !vlcShown.isEmpty();
    QCOMPARE(e.MessageTexts(),
        usable ? QStringList() : QStringList { QStringLiteral("Name, address, port can not be empty !") });
    QCOMPARE(e.saves, usable ? 1 : 0);
    if (!usable)
        QCOMPARE(e.devices, stored);
}

void TestDeviceListEditor::httpsCoupling_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("https");
    QTest::addColumn<QString>("action"); // "click" the box, or digits typed into the web port
    QTest::addColumn<int>("portAfter");
    QTest::addColumn<bool>("httpsAfter");
    QTest::newRow("checking sets 443") << 8080 << false << "click" << 443 << true;
    QTest::newRow("unchecking sets 80") << 8443 << true << "click" << 80 << false;
    QTest::newRow("typing 443 checks") << 80 << false << "443" << 443 << true;
    QTest::newRow("typing 80 keeps it checked") << 443 << true << "80" << 80 << true;
    QTest::newRow("typing 8080 leaves it unchecked") << 80 << false << "8080" << 8080 << false;
}

void TestDeviceListEditor::httpsCoupling()
{
    QFETCH(int, port);
    QFETCH(bool, https);
    QFETCH(QString, action);
    QFETCH(int, portAfter);
    QFETCH(bool, httpsAfter);
    Editing& e = *m_e;
    DeviceListWindow& window = e.window;
    window.show();
    window.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&window));
    window.WebPortBox()->setValue(port);
    window.HttpsBox()->setChecked(https);

    if (action == QLatin1String("click")) {
        QTest::mouseClick(window.HttpsBox(), Qt::LeftButton);
    } else {
        QSpinBox* box = window.WebPortBox();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, action);
    }
    QCOMPARE(window.WebPortBox()->value(), portAfter);
    QCOMPARE(window.HttpsBox()->isChecked(), httpsAfter);

    // What the program writes into the form never triggers the coupling.
    e.devices = Devices(QStringLiteral("A"));
    e.devices[0].WebPort = QStringLiteral("443");
    window.AttachDevices(&e.devices);
    window.DeviceNames()->addItem(QStringLiteral("A"));
    window.WebPortBox()->setFocus();
    window.SelectRow(0);
    QCOMPARE(window.WebPortBox()->value(), 443);
    QCOMPARE(window.HttpsBox()->isChecked(), false);
}

// A long list: editing at its ends and in its middle keeps both controls and
// both selections in step with the list.
void TestDeviceListEditor::thousandReceiversStayInStep()
{
    Editing& e = *m_e;
    e.Start(QString(), -1, -1);
    for (int i = 0; i < 1000; ++i) {
        e.Type(QStringLiteral("Receiver %1").arg(i), QStringLiteral("192.0.2.1"));
        e.editor.AddDevice();
    }
    QCOMPARE(e.devices.size(), 1000);
    QVERIFY(e.view.Messages().isEmpty());
    e.main.ReceiverSelector()->setCurrentIndex(600);
    e.window.SelectRow(999);
    for (int i = 0; i < 10; ++i)
        e.editor.MoveDevice(MoveDirection::Up);
    QCOMPARE(e.window.SelectedRow(), 989);
    QCOMPARE(e.devices[989].Name, QStringLiteral("Receiver 999"));

    e.main.ReceiverSelector()->setCurrentIndex(600);
    e.window.SelectRow(0);
    for (int i = 0; i < 100; ++i)
        e.editor.DeleteDevice();
    e.window.SelectRow(400);
    e.editor.DeleteDevice();
    QCOMPARE(e.devices.size(), 899);
    QCOMPARE(e.main.ReceiverSelector()->currentIndex(), 499);
    QCOMPARE(e.main.ReceiverSelector()->currentText(), QStringLiteral("Receiver 600"));
    QCOMPARE(e.window.SelectedRow(), 399);

    QStringList names;
    for (const DeviceProfile& profile : e.devices)
        names << profile.Name;
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(e.window.DeviceNames()->item(i)->text(), names[i]);
        QCOMPARE(e.main.ReceiverSelector()->itemText(i), names[i]);
    }
    QCOMPARE(e.window.DeviceNames()->count(), names.size());
    QCOMPARE(e.main.ReceiverSelector()->count(), names.size());
}

QTEST_MAIN(TestDeviceListEditor)
#include "test_devicelisteditor.moc"
