// Where a file requester starts: the documents folder only when it exists.
#include "core/savefolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vantora;

class TestSaveFolder final : public QObject
{
    Q_OBJECT

private slots:
    void proposesAnExistingFolder_data();
    void proposesAnExistingFolder();
};

void TestSaveFolder::proposesAnExistingFolder_data()
{
    QTest::addColumn<QString>("documents"); // relative to a temporary home; "" for none
    QTest::addColumn<bool>("make");
    QTest::addColumn<bool>("home");
    QTest::newRow("documents exist") << "Documents" << true << false;
    QTest::newRow("documents named but never made") << "Documents" << false << true;
    QTest::newRow("no documents folder named") << "" << false << true;
    QTest::newRow("a file where documents should be") << "file" << false << true;
}

void TestSaveFolder::proposesAnExistingFolder()
{
    QFETCH(QString, documents);
    QFETCH(bool, make);
    QFETCH(bool, home);
    QTemporaryDir dir;
    const QString homePath = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(homePath));
    const QString documentsPath = documents.isEmpty() ? QString() : QDir(homePath).filePath(documents);
    if (make)
        QVERIFY(QDir().mkpath(documentsPath));
    if (documents == QLatin1String("file")) {
        QFile file(documentsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(SaveFolder(documentsPath, homePath), home ? homePath : documentsPath);
}

QTEST_GUILESS_MAIN(TestSaveFolder)
#include "test_savefolder.moc"
