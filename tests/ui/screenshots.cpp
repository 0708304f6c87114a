// Renders each window offscreen into PNG files for the documentation:
//   vantora_screenshots <output folder> [language]
#include "i18n/texts.h"
#include "resources/icons.h"
#include "ui/aboutwindow.h"
#include "ui/channeltreemodel.h"
#include "ui/controls.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"
#include "ui/windowbinding.h"
#include "ui/windowmanager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTreeView>

#include <cstdio>

using namespace vantora;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [language]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    LoadTexts(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("English"));
    DecodeIcons();
    QApplication::setFont(ControlFont());

    MainWindow main;
    DeviceListWindow devices(&main);
    WindowManager windows(main, devices);
    DeviceList list { { QStringLiteral("192.0.2.10"), QStringLiteral("Living room"), QString(),
                          QStringLiteral("root"), QStringLiteral("8001"), QStringLiteral("80"), 0 },
        { QStringLiteral("192.0.2.11"), QStringLiteral("Roof"), QString(), QString(), QStringLiteral("8001"),
            QStringLiteral("443"), 1 } };
    AppSettings settings { CurrentLanguage(), 5, 1, 4, QStringLiteral("/usr/bin/vlc"), 0 };
    ApplySettingsToWindows(main, devices, settings, list, [] { return true; });

    // A measurement in progress, so that the values and bars show.
    const char* values[] = { "69 %", "11.72 dB", "0", "85 %" };
    const int levels[] = { 69, 58, 0, 85 };
    for (int i = 0; i < 4; ++i) {
        main.SignalValue(i)->setText(QLatin1String(values[i]));
        main.SignalBar(i)->setValue(levels[i]);
    }
    Bouquet favourites { QStringLiteral("Favourites (TV)"), QString(), {} };
    for (const char* name : { "Das Erste HD", "ZDF HD", "arte HD", "3sat HD" })
        favourites.Services.append({ QLatin1String(name), QStringLiteral("1:0:19:1:1:1:C00000:0:0:0:") });
    main.ChannelItems()->SetBouquets({ favourites, Bouquet { QStringLiteral("Radio"), QString(), {} } });
    main.ChannelTree()->expandAll();

    main.show();
    devices.show();
    windows.OpenAboutWindow();
    QApplication::processEvents();

    bool ok = main.grab().save(out.filePath(QStringLiteral("main-window.png")));
    ok = devices.grab().save(out.filePath(QStringLiteral("device-list-window.png"))) && ok;
    ok = windows.About()->grab().save(out.filePath(QStringLiteral("about-window.png"))) && ok;

    // The "Commands" menu with its "Volume" submenu open.
    QMenu* commands = main.menuBar()->actions().at(2)->menu();
    commands->popup(main.mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    ok = commands->grab().save(out.filePath(QStringLiteral("commands-menu.png"))) && ok;
    return ok ? 0 : 1;
}
