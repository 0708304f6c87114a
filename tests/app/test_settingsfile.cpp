#include "app/settingsfile.h"
#include <QTest>
class TestSettingsFile : public QObject { Q_OBJECT private slots: void placeholder() {} };
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
