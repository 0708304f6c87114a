/*
 * Exercises the settings file from end to end. ParseSettings and FormatSettings are checked for
 * the exact text layout, for the [Main], numbered receiver and [Options] groups, and for odd,
 * damaged or oversized input. SaveSettings and SettingsFile are checked for owner-only saves that
 * leave no temporary file, for one backup per run, and for refusing to overwrite files they could
 * not read or recognise. The path helpers are checked for where the file lives and for refusing
 * folders that others can change. Data rows state expected results as '|'-joined strings, and
 * tests that compare refusal messages call LoadTexts first because those messages come from
 * Text().
 */
#include "app/settingsfile.h"
#include "core/appinfo.h"
#include "core/devicelistedit.h"
#include "i18n/systemlanguage.h"
#include "i18n/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantora;

// Registers ToneMode with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(ToneMode)

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be opened reads as an empty array; callers such as
    // writesTheExactLayout check isEmpty to catch a missing fixture.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed QVERIFY here is recorded and returns from this helper only; the calling test then
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One line per receiver, so a table row can state a whole list.
QStringList DescribeDevices(const DeviceList& devices)
{
    // The fields are Name|Address|User|Pass|WebPort|VlcPort|HTTPS. A profile read with no keys
    // describes as "||||80|8001|0", which is the default ports with HTTPS off.
    QStringList lines;
    for (const DeviceProfile& p : devices)
        lines << QStringList { p.Name, p.Address, p.User, p.Pass, p.WebPort, p.VlcPort,
            QString::number(p.HTTPS) }
                     .join(QLatin1Char('|'));
    return lines;
}

QString DescribeMain(const AppSettings& s)
{
    // Same field order as the "main" column of readingSyntax_data.
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(s.Language)
        .arg(s.Timeout)
        .arg(s.SpeakAuto)
        .arg(s.SpeakTime)
        .arg(s.VlcPath)
        .arg(s.Receiver);
}

// A previous file the program recognises.
const QByteArray OldFile = "[Main]\nTimeout = 7\n";

SettingsContent GoldenContent()
{
    // Content matching the golden.ini fixture. The first password keeps a trailing blank, and the
    // second receiver has a non-ASCII name, a web port and HTTPS on, so the layout test covers
    // those cases.
    SettingsContent c;
    c.settings = AppSettings { QStringLiteral("English"), 3, 1, 5, QStringLiteral("/usr/bin/vlc"), 0 };
    DeviceProfile a;
    a.Name = QStringLiteral("Living room");
    a.Address = QStringLiteral("192.0.2.10");
    a.User = QStringLiteral("root");
    a.Pass = QStringLiteral("s3cret ");
    DeviceProfile b;
    b.Name = QStringLiteral("Dachboden ü");
    b.Address = QStringLiteral("box.example");
    b.WebPort = QStringLiteral("443");
    b.HTTPS = 1;
    c.devices = { a, b };
    return c;
}

} // namespace

class TestSettingsFile final : public QObject
{
    Q_OBJECT

private slots:
    void writesTheExactLayout();
    void emptyListWritesOnlyMainKeys();
    void readingSyntax_data();
    void readingSyntax();
    void profileGroupsAreReadInNumericOrder_data();
    void profileGroupsAreReadInNumericOrder();
    void latin1WithCrLfIsWrittenBackAsUtf8();
    void optionsGroup_data();
    void optionsGroup();
    void audioOptions_data();
    void audioOptions();
    void pointingOptions_data();
    void pointingOptions();
    void fileWithOptionsRoundTrips();
    void savedLanguageChoosesTheTexts_data();
    void savedLanguageChoosesTheTexts();
    void absentFileGivesDefaults();
    void hostileFilesAreReadWithoutHarm_data();
    void hostileFilesAreReadWithoutHarm();
    void saveIsOwnerOnlyAndLeavesNoTemporaryFile();
    void failedSaveKeepsTheOldFile();
    void firstSaveOfARunKeepsThePreviousFile();
    void backupThatCannotBeMadeDoesNotStopTheSave();
    void fileThatCannotBeReadIsNeverWritten();
    void fileWithNothingKnownIsNeverWritten_data();
    void fileWithNothingKnownIsNeverWritten();
    void credentialsTheFormTakesComeBackAsTyped_data();
    void credentialsTheFormTakesComeBackAsTyped();
    void programDirRules_data();
    void programDirRules();
    void settingsPathFallsBackWhenProgramDirIsReadOnly();
    void installedCopyKeepsItsSettingsInTheConfigFolder();
    void settingsOnlyInFoldersNobodyElseCanChange_data();
    void settingsOnlyInFoldersNobodyElseCanChange();
    void plantedFilesAreNeitherReadNorFollowed_data();
    void plantedFilesAreNeitherReadNorFollowed();

private:
    // The group read from `file` changes nothing else, and is written last as
    // `group` (nothing while every option has its default).
    static void CheckOptionsGroupAlone(const QByteArray& file, const QByteArray& group);
};

// The fixture is checked three ways: formatting must produce it, parsing must give back the
// content, and a real save must put the same bytes on disk.
void TestSettingsFile::writesTheExactLayout()
{
    const SettingsContent golden = GoldenContent();
    const QByteArray expected = ReadFile(QStringLiteral(VANTORA_TEST_DATA_DIR "/golden.ini"));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(FormatSettings(golden.settings, golden.devices), expected);
    QCOMPARE(ParseSettings(expected), golden);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    QVERIFY(SaveSettings(path, golden.settings, golden.devices));
    QCOMPARE(ReadFile(path), expected);
}

void TestSettingsFile::emptyListWritesOnlyMainKeys()
{
    // Receiver is 2, yet the expected text has no Receiver line: with an empty list the main group
    // ends at VLC-Path.
    const AppSettings settings { QStringLiteral("Deutsch"), 20, 0, 10, QString(), 2 };
    const QByteArray mainOnly = "\xEF\xBB\xBF\n[Main]\nLanguage = Deutsch\nTimeout = 20\nSpeakAuto = 0\n"
                                "SpeakTime = 10\nVLC-Path = \n";
    QCOMPARE(FormatSettings(settings, {}), mainOnly);

    // A checked autostart box of any value is written as 1; a value cannot
    // break out of its line.
    AppSettings odd = settings;
    // 3 must come out as 1, and the line feed inside the path must become a blank so it cannot
    // start a new key.
    odd.SpeakAuto = 3;
    odd.VlcPath = QStringLiteral("/opt/v\nlc");
    QVERIFY(FormatSettings(odd, {}).contains("SpeakAuto = 1\nSpeakTime = 10\nVLC-Path = /opt/v lc\n"));
}

void TestSettingsFile::readingSyntax_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("main"); // Language|Timeout|SpeakAuto|SpeakTime|VLC-Path|Receiver
    QTest::addColumn<QStringList>("devices");

    // Defaults of a file without [Main]: Deutsch, Timeout 3, SpeakAuto 3, SpeakTime 0, empty path,
    // Receiver 0.
    const QString noMain = QStringLiteral("Deutsch|3|3|0||0");
    QTest::newRow("empty") << QByteArray() << noMain << QStringList();
    QTest::newRow("main without keys takes the defaults")
        << QByteArray("[Main]\n") << QStringLiteral("Deutsch|3|3|0||0") << QStringList();
    QTest::newRow("profile without keys takes the defaults")
        << QByteArray("[0]") << noMain << QStringList { QStringLiteral("||||80|8001|0") };
    // Blank lines, leading tabs, CR runs and text after ']' are all skipped. The ';' line is a
    // comment, so Language comes from the later "Language=Spanish" line.
    QTest::newRow("blanks, comments, CR LF runs, junk after ]") << QByteArray(
        "\r\n\r\n  ; comment\n\t[Main] trailing\r\n   Timeout\t =\t 7\r\r\n;Language = English\n"
        "  Language=Spanish\n") << QStringLiteral("Spanish|7|3|0||0")
                                                                << QStringList();
    QTest::newRow("keys ignore case, first line wins, keys before a group are never read")
        << QByteArray("Timeout = 9\n[Main]\ntimeout = 4\nTIMEOUT = 5\nvlc-path = /usr/bin/vlc\n")
        << QStringLiteral("Deutsch|4|3|0|/usr/bin/vlc|0") << QStringList();
    QTest::newRow("group names are exact")
        << QByteArray("[main]\nTimeout = 9\n[Main ]\nTimeout = 8\n") << noMain << QStringList();
    // Unlike [Options] (see optionsGroup_data), a repeated [Main] starts over from the defaults.
    // Timeout 9 and English are lost and only SpeakTime 4 remains.
    QTest::newRow("second Main group overwrites with its defaults")
        << QByteArray("[Main]\nTimeout = 9\nLanguage = English\n[Main]\nSpeakTime = 4\n")
        << QStringLiteral("Deutsch|3|3|4||0") << QStringList();
    QTest::newRow("value keeps its trailing blank, empty Pass is empty")
        << QByteArray("[0]\nName = Box \nPass =\nUser = =x\nHTTPS = 1\n") << noMain
        << QStringList { QStringLiteral("Box ||=x||80|8001|1") };
    // Traced: "12abc" gives 12, "-4" stays negative, and "x5" has no leading digits so it gives 0.
    // Receiver saturates at 2147483647, "yes" gives HTTPS 0, and the large negative HTTPS
    // saturates at the 64-bit minimum.
    QTest::newRow("numbers: leading integer, signs, junk, overflow saturates")
        << QByteArray(
               "[Main]\nTimeout = 12abc\nSpeakAuto = -4\nSpeakTime = x5\n"
               "Receiver = 99999999999999999999\n[0]\nHTTPS = yes\n[1]\nHTTPS = -99999999999999999999\n")
        << QStringLiteral("Deutsch|12|-4|0||2147483647")
        << QStringList { QStringLiteral("||||80|8001|0"),
               QStringLiteral("||||80|8001|-9223372036854775808") };
    QTest::newRow("line without equals sign carries no value")
        << QByteArray("[Main]\nTimeout\nTimeout = 6\nkey only\n") << QStringLiteral("Deutsch|6|3|0||0")
        << QStringList();
    // A line end closes an unterminated header: "[Main" still opens Main, and "[0" at end of file
    // still adds receiver 0 with defaults.
    QTest::newRow("unterminated group header")
        << QByteArray("[Main\nTimeout = 6\n[0") << QStringLiteral("Deutsch|6|3|0||0")
        << QStringList { QStringLiteral("||||80|8001|0") };
    QTest::newRow("UTF-8 after the mark") << QByteArray("\xEF\xBB\xBF\n[0]\nName = Küche \xE2\x82\xAC\n")
                                          << noMain << QStringList { QStringLiteral("Küche €||||80|8001|0") };
    // Two of the three mark bytes are no mark; the bytes read as Latin-1 text, and nothing in them
    // is a key.
    QTest::newRow("truncated mark is Latin-1 text") << QByteArray("\xEF\xBB") << noMain << QStringList();
    QTest::newRow("mark without a line feed") << QByteArray("\xEF\xBB\xBF[Main]\nTimeout = 5")
                                              << QStringLiteral("Deutsch|5|3|0||0") << QStringList();
    // The explicit length 14 keeps the NUL and ends the data right after 'b', without the final
    // line feed.
    QTest::newRow("NUL bytes stay inside the value") << QByteArray("[0]\nName = a\0b\n",
        14) << noMain << QStringList { QStringLiteral("a") + QChar(0) + QStringLiteral("b||||80|8001|0") };
}

void TestSettingsFile::readingSyntax()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, main);
    QFETCH(QStringList, devices);
    const SettingsContent content = ParseSettings(file);
    QCOMPARE(DescribeMain(content.settings), main);
    QCOMPARE(DescribeDevices(content.devices), devices);
}

void TestSettingsFile::profileGroupsAreReadInNumericOrder_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("receiver"); // place in the list of the receiver "Receiver" names

    // Groups are sorted by number, and Receiver names a group number that is turned into a list
    // position. Here [5] sorts third, so Receiver 5 becomes index 2.
    QTest::newRow("0 5 2: receiver 5 is the third")
        << QByteArray("[Main]\nReceiver = 5\n[0]\nName=a\n[5]\nName=c\n[2]\nName=b\n")
        << QStringList { "a", "b", "c" } << 2;
    QTest::newRow("groups before Main, 1 before 0")
        << QByteArray("[1]\nName=b\n[0]\nName=a\n[Main]\nReceiver = 0\n") << QStringList { "a", "b" } << 0;
    // [01] and [00] equal 1 and 0, which were already read, so they are dropped.
    QTest::newRow("the first of equal numbers counts")
        << QByteArray("[Main]\nReceiver = 1\n[1]\nName=b\n[0]\nName=a\n[01]\nName=x\n[00]\nName=y\n")
        << QStringList { "a", "b" } << 1;
    QTest::newRow("leading zeros: 007 is 7")
        << QByteArray("[Main]\nReceiver = 7\n[007]\nName=g\n[3]\nName=c\n") << QStringList { "c", "g" } << 1;
    // Numbers are compared without wrapping. 18446744073709551617 is 2^64 + 1, yet it sorts after
    // 1 and before the two longer numbers.
    QTest::newRow("numbers of any length") << QByteArray(
        "[Main]\nReceiver = 1\n[100000000000000000000]\nName=c\n[99999999999999999999]\nName=b\n"
        "[1]\nName=a\n[18446744073709551617]\nName=u\n")
                                           << QStringList { "a", "u", "b", "c" } << 0;
    // Only "[1]" passes. Signs, blanks, trailing letters, an empty name and a non-ASCII digit all
    // disqualify a group.
    QTest::newRow("only ASCII digits make a number")
        << QByteArray("\xEF\xBB\xBF\n[Main]\nReceiver = 1\n[-1]\nName=m\n[+1]\nName=p\n[ 1]\nName=s\n"
                      "[1 ]\nName=t\n[1a]\nName=x\n[]\nName=e\n[\xD9\xA1]\nName=arabic\n[1]\nName=one\n")
        << QStringList { "one" } << 0;
    // A receiver without a Name is still kept, so positions do not shift.
    QTest::newRow("nameless first receiver")
        << QByteArray("[Main]\nReceiver = 1\n[0]\nAddress = 192.0.2.1\n[1]\nName=b\n")
        << QStringList { "", "b" } << 1;
    // Receiver 1 matches neither [0] nor [2], so the selection is -1 while both receivers stay.
    QTest::newRow("Receiver naming no group selects none")
        << QByteArray("[Main]\nReceiver = 1\n[0]\nName=a\n[2]\nName=c\n") << QStringList { "a", "c" } << -1;
}

void TestSettingsFile::profileGroupsAreReadInNumericOrder()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(int, receiver);
    const SettingsContent content = ParseSettings(file);
    QStringList got;
    for (const DeviceProfile& p : content.devices)
        got << p.Name;
    QCOMPARE(got, names);
    QCOMPARE(content.settings.Receiver, receiver);

    // Written back numbered 0, 1, 2, ..., every receiver and the selection kept.
    const QByteArray written = FormatSettings(content.settings, content.devices);
    // Writing renumbers the receivers 0, 1, 2, … in list order, and reading that back must keep
    // the list and the selection index.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(written.contains("\n[" + QByteArray::number(i) + "]\nName = " + names[i].toUtf8() + '\n'));
    const SettingsContent again = ParseSettings(written);
    QCOMPARE(again.devices, content.devices);
    QCOMPARE(again.settings.Receiver, receiver);
}

void TestSettingsFile::latin1WithCrLfIsWrittenBackAsUtf8()
{
    // A file without the mark is read as Latin-1, so \xE9 and \xFC\xDF become é and üß; it is
    // written back as UTF-8 with the mark and LF line ends only.
    const QByteArray latin1 = "[Main]\r\nLanguage = English\r\nVLC-Path = /opt/Vid\xE9o\r\nReceiver = 0\r\n"
                              "[0]\r\nName = Gr\xFC\xDF Gott\r\nAddress = 192.0.2.7\r\n";
    const SettingsContent content = ParseSettings(latin1);
    QCOMPARE(content.settings.VlcPath, QStringLiteral("/opt/Vidéo"));
    QCOMPARE(content.devices.value(0).Name, QStringLiteral("Grüß Gott"));
    const QByteArray written = FormatSettings(content.settings, content.devices);
    QVERIFY(written.startsWith("\xEF\xBB\xBF\n[Main]\n"));
    QVERIFY(written.contains("VLC-Path = /opt/Vid\xC3\xA9o\n"));
    QVERIFY(written.contains("Name = Gr\xC3\xBC\xC3\x9F Gott\n"));
    QVERIFY(!written.contains('\r'));
    const SettingsContent again = ParseSettings(written);
    QCOMPARE(again.devices, content.devices);
    QCOMPARE(again.settings.VlcPath, content.settings.VlcPath);
}

void TestSettingsFile::optionsGroup_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<int>("phonePort");
    // How the group is written back: nothing while every option has its
    // default, so that such files stay as earlier versions wrote them.
    QTest::addColumn<QByteArray>("group");

    // An empty expected group means no [Options] header is written at all.
    const QByteArray none;
    // The keys after PhonePort at their defaults.
    const QByteArray rest = "Tone = 0\nToneMode = HotterColder\nSpeakEvents = 0\n";
    // Once any option differs from its default, every option key is written in a fixed order, the
    // defaults included.
    const QByteArray on = "[Options]\nReconnect = 1\nPhonePort = 8099\n" + rest;
    const QByteArray receivers = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nReceiver = 1\n[0]\nName = a\n"
                                 "[1]\nName = b\n";
    QTest::newRow("no group reads the defaults") << receivers << false << 8099 << none;
    QTest::newRow("Reconnect = 1 after the last receiver") << receivers + "[Options]\nReconnect = 1\n"
                                                           << true << 8099 << on;
    QTest::newRow("group before Main") << "[Options]\nReconnect = 1\n" + receivers << true << 8099 << on;
    QTest::newRow("group between receivers")
        << QByteArray("[Main]\nReceiver = 1\n[0]\nName = a\n[Options]\nReconnect = 1\n[1]\nName = b\n")
        << true << 8099 << on;
    QTest::newRow("no receiver: group after Main")
        << QByteArray("[Main]\nTimeout = 5\n[Options]\nReconnect = 1\n") << true << 8099 << on;
    QTest::newRow("unknown keys and keys of other groups are ignored") << QByteArray(
        "[Main]\n[Options]\nColour = red\nTimeout = 20\nName = x\nReceiver = 4\nReconnect = 1\n"
        "PhonePort = 9000\n") << true << 9000 << "[Options]\nReconnect = 1\nPhonePort = 9000\n" + rest;
    QTest::newRow("keys ignore case, first line wins")
        << QByteArray("[Options]\nreconnect = 1\nRECONNECT = 0\nphoneport=9001\nPhonePort = 9002\n") << true
        << 9001 << "[Options]\nReconnect = 1\nPhonePort = 9001\n" + rest;
    // A repeated [Options] keeps keys already read and fills only the missing ones, so Reconnect
    // stays 1 and PhonePort becomes 9000.
    QTest::newRow("a second group only adds the keys the first left out")
        << QByteArray("[Options]\nReconnect = 1\n[Main]\n[Options]\nReconnect = 0\nPhonePort = 9000\n")
        << true << 9000 << "[Options]\nReconnect = 1\nPhonePort = 9000\n" + rest;
    QTest::newRow("group name is exact")
        << QByteArray("[options]\nReconnect = 1\n[Options ]\nReconnect = 1\n") << false << 8099 << none;
    // An [Options] group that holds only defaults is dropped on writing.
    QTest::newRow("written with its defaults is no change")
        << receivers + "[Options]\nReconnect = 0\nPhonePort = 8099\n"
        << false << 8099 << none;
    // Reconnect: any number but 0 is on, as for SpeakAuto; words are off.
    QTest::newRow("Reconnect = yes") << QByteArray("[Options]\nReconnect = yes\n") << false << 8099 << none;
    QTest::newRow("Reconnect = 2") << QByteArray("[Options]\nReconnect = 2\n") << true << 8099 << on;
    QTest::newRow("Reconnect = -1") << QByteArray("[Options]\nReconnect = -1\n") << true << 8099 << on;
    QTest::newRow("Reconnect empty") << QByteArray("[Options]\nReconnect =\n") << false << 8099 << none;
    // PhonePort: what is no port number keeps the default.
    QTest::newRow("PhonePort = 65535") << QByteArray("[Options]\nPhonePort = 65535\n") << false << 65535
                                       << "[Options]\nReconnect = 0\nPhonePort = 65535\n" + rest;
    // Traced from the rows, ports from 1 to 65535 are taken; 0, 65536, -80 and a word keep 8099.
    QTest::newRow("PhonePort = 0") << QByteArray("[Options]\nPhonePort = 0\n") << false << 8099 << none;
    QTest::newRow("PhonePort = 65536")
        << QByteArray("[Options]\nPhonePort = 65536\n") << false << 8099 << none;
    QTest::newRow("PhonePort = -80") << QByteArray("[Options]\nPhonePort = -80\n") << false << 8099 << none;
    QTest::newRow("PhonePort = http") << QByteArray("[Options]\nPhonePort = http\n") << false << 8099 << none;
}

void TestSettingsFile::optionsGroup()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, reconnect);
    QFETCH(int, phonePort);
    QFETCH(QByteArray, group);
    const SettingsContent content = ParseSettings(file);
    QCOMPARE(content.settings.OptionGroup.Reconnect, reconnect);
    QCOMPARE(content.settings.OptionGroup.PhonePort, phonePort);
    CheckOptionsGroupAlone(file, group);
}

void TestSettingsFile::audioOptions_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("tone");
    QTest::addColumn<ToneMode>("mode");
    QTest::addColumn<bool>("speakEvents");
    QTest::addColumn<QByteArray>("group");

    // HotterColder is the default mode, the one written while no other is chosen.
    const auto beeps = ToneMode::HotterColder;
    const QByteArray none;
    const QByteArray head = "[Options]\nReconnect = 0\nPhonePort = 8099\n";
    const QByteArray receivers = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nReceiver = 0\n[0]\nName = a\n";
    QTest::newRow("a group of an earlier version reads the defaults")
        << receivers + "[Options]\nReconnect = 1\nPhonePort = 8100\n"
        << false << beeps << false
        << QByteArray("[Options]\nReconnect = 1\nPhonePort = 8100\nTone = 0\nToneMode = HotterColder\n"
                      "SpeakEvents = 0\n");
    QTest::newRow("Tone = 1") << receivers + "[Options]\nTone = 1\n"
                              << true << beeps << false
                              << head + "Tone = 1\nToneMode = HotterColder\nSpeakEvents = 0\n";
    // Tone = 7 counts as on and is written back as 1. Key order in the file does not affect the
    // written order.
    QTest::newRow("all three") << QByteArray("[Options]\nSpeakEvents = 1\nToneMode = Pitch\nTone = 7\n")
                               << true << ToneMode::Pitch << true
                               << head + "Tone = 1\nToneMode = Pitch\nSpeakEvents = 1\n";
    QTest::newRow("mode in any case, blanks around it")
        << QByteArray("[Options]\ntonemode =  pITCH \t\n") << false << ToneMode::Pitch << false
        << head + "Tone = 0\nToneMode = Pitch\nSpeakEvents = 0\n";
    // Only the mode's name is accepted, in any letter case, so "1" keeps the default.
    QTest::newRow("mode as a number is no mode")
        << QByteArray("[Options]\nToneMode = 1\n") << false << beeps << false << none;
    QTest::newRow("unknown mode") << QByteArray("[Options]\nToneMode = Beeps\n") << false << beeps << false
                                  << none;
    QTest::newRow("SpeakEvents = yes")
        << QByteArray("[Options]\nSpeakEvents = yes\n") << false << beeps << false << none;
    QTest::newRow("written with their defaults is no change")
        << receivers + head + "Tone = 0\nToneMode = HotterColder\nSpeakEvents = 0\n"
        << false << beeps << false << none;
}

void TestSettingsFile::audioOptions()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, tone);
    QFETCH(ToneMode, mode);
    QFETCH(bool, speakEvents);
    QFETCH(QByteArray, group);
    const Options options = ParseSettings(file).settings.OptionGroup;
    QCOMPARE(options.Tone, tone);
    QCOMPARE(options.ToneStyle, mode);
    QCOMPARE(options.SpeakEvents, speakEvents);
    CheckOptionsGroupAlone(file, group);
}

// Renaming the header to [Other] turns the group into an unknown one, so the file reads as if it
// had no options. All that differs from the original read must then be OptionGroup. The written
// text must equal the option-free text with the group appended, which proves the group is always
// written last and nowhere else.
void TestSettingsFile::CheckOptionsGroupAlone(const QByteArray& file, const QByteArray& group)
{
    const SettingsContent content = ParseSettings(file);
    // The group changes nothing else: the same file with the group renamed
    // reads the same apart from the options.
    QByteArray renamed = file;
    renamed.replace("[Options]", "[Other]");
    const SettingsContent plain = ParseSettings(renamed);
    QCOMPARE(plain.settings.OptionGroup, Options {});
    SettingsContent withoutOptions = content;
    withoutOptions.settings.OptionGroup = Options {};
    QCOMPARE(withoutOptions, plain);

    // Written last, after everything that is written as without options.
    const QByteArray written = FormatSettings(content.settings, content.devices);
    QCOMPARE(written, FormatSettings(plain.settings, plain.devices) + group);
    // At most one header appears, even when the input held several [Options] groups.
    QCOMPARE(written.count("[Options]"), group.isEmpty() ? 0 : 1);
    QCOMPARE(ParseSettings(written).settings.OptionGroup, content.settings.OptionGroup);
}

void TestSettingsFile::pointingOptions_data()
{
    QTest::addColumn<QByteArray>("file");
    // Latitude, Longitude, Satellite, Declination, DishOffset as read, "-"
    // for unset.
    QTest::addColumn<QString>("read");
    QTest::addColumn<QByteArray>("group");

    const QByteArray none;
    // The five older option keys are always written before any pointing key. A pointing key is
    // written only when it is set.
    const QByteArray head
        = "[Options]\nReconnect = 0\nPhonePort = 8099\nTone = 0\nToneMode = HotterColder\nSpeakEvents = 0\n";
    const QByteArray receivers = "\xEF\xBB\xBF\n[Main]\nLanguage = English\nReceiver = 0\n[0]\nName = a\n";
    QTest::newRow("a group of an earlier version reads them unset")
        << receivers + "[Options]\nTone = 1\n"
        << "-|-|-|-|-"
        << QByteArray("[Options]\nReconnect = 0\nPhonePort = 8099\nTone = 1\nToneMode = HotterColder\n"
                      "SpeakEvents = 0\n");
    QTest::newRow("all five, after the receivers") << receivers
            + "[Options]\nLatitude = 52.52\nLongitude = -0.128\nSatellite = 19.2E\nDeclination = 4.5\n"
              "DishOffset = 28\n"
                                                   << "52.52|-0.128|19.2E|4.5|28"
                                                   << head
            + "Latitude = 52.52\nLongitude = -0.128\nSatellite = 19.2E\nDeclination = 4.5\nDishOffset = 28\n";
    QTest::newRow("only the place; keys in any order and case")
        << QByteArray("[Options]\nlongitude=13.405\nLATITUDE = -33.869\n") << "-33.869|13.405|-|-|-"
        << head + "Latitude = -33.869\nLongitude = 13.405\n";
    QTest::newRow("satellite as typed, blanks around it dropped")
        << receivers + "[Options]\nSatellite =  30.0° W \t\n"
        << "-|-|30.0° W|-|-" << head + "Satellite = 30.0° W\n";
    // -0.0 is written as 0 and 26.000 as 26, which is QString::number's shortest form.
    QTest::newRow("negative zero and whole numbers")
        << QByteArray("[Options]\nDeclination = -0.0\nDishOffset = 26.000\n") << "-|-|-|0|26"
        << head + "Declination = 0\nDishOffset = 26\n";
    // The limits themselves are accepted, and -90 and 180 are written back unchanged.
    QTest::newRow("the limits") << QByteArray("[Options]\nLatitude = -90\nLongitude = 180\n")
                                << "-90|180|-|-|-" << head + "Latitude = -90\nLongitude = 180\n";
    // 90.5 and -180.01 lie just past the latitude and longitude limits. Declination 200 and
    // DishOffset 91 are also rejected, and every rejected value leaves its option unset.
    QTest::newRow("out of range reads unset")
        << QByteArray("[Options]\nLatitude = 90.5\nLongitude = -180.01\nDeclination = 200\nDishOffset = 91\n")
        << "-|-|-|-|-" << none;
    QTest::newRow("comma, words, empty and blanks read unset") << QByteArray(
        "[Options]\nLatitude = 52,52\nLongitude = east\nDeclination =\nSatellite =   \n"
        "DishOffset = inf\n") << "-|-|-|-|-" << none;
}

void TestSettingsFile::pointingOptions()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, read);
    QFETCH(QByteArray, group);
    const Options o = ParseSettings(file).settings.OptionGroup;
    // An unset value is shown as "-", which matches the row strings.
    const auto number = [](const std::optional<double>& value) {
        return value ? QString::number(*value) : QStringLiteral("-");
    };
    const QString described = QStringList { number(o.Latitude), number(o.Longitude),
        o.Satellite.isEmpty() ? QStringLiteral("-") : o.Satellite, number(o.Declination),
        number(o.DishOffset) }
                                  .join(QLatin1Char('|'));
    QCOMPARE(described, read);
    CheckOptionsGroupAlone(file, group);
}

// A file with the group, as the program writes it, is written back byte for
// byte, and its group follows the unchanged golden layout.
void TestSettingsFile::fileWithOptionsRoundTrips()
{
    // The option values are given in the order their keys are written. The load-and-save pass must
    // reproduce the file byte for byte.
    const QByteArray golden = ReadFile(QStringLiteral(VANTORA_TEST_DATA_DIR "/golden.ini"));
    QVERIFY(!golden.isEmpty());
    const QByteArray file = golden
        + "[Options]\nReconnect = 1\nPhonePort = 8100\nTone = 1\nToneMode = Pitch\nSpeakEvents = 1\n";
    SettingsContent expected = GoldenContent();
    expected.settings.OptionGroup = Options { true, 8100, true, ToneMode::Pitch, true };
    QCOMPARE(ParseSettings(file), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    WriteFile(path, file);
    SettingsFile settingsFile(path);
    const SettingsContent loaded = settingsFile.Load();
    QCOMPARE(loaded, expected);
    // Save returns an empty string on success and a message otherwise.
    QCOMPARE(settingsFile.Save(loaded.settings, loaded.devices), QString());
    QCOMPARE(ReadFile(path), file);
}

void TestSettingsFile::savedLanguageChoosesTheTexts_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Turkish") << QByteArray("Turkish") << QStringLiteral("Turkish");
    QTest::newRow("English") << QByteArray("English") << QStringLiteral("English");
    QTest::newRow("wrong case") << QByteArray("turkish") << QStringLiteral("Deutsch");
    QTest::newRow("unknown") << QByteArray("Klingon") << QStringLiteral("Deutsch");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("Deutsch");
}

void TestSettingsFile::savedLanguageChoosesTheTexts()
{
    QFETCH(QByteArray, language);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    WriteFile(path, "[Main]\nLanguage = " + language + "\n");
    // Spanish is loaded first, so the CurrentLanguage check shows that LoadSettings switched the
    // texts to the saved language, or to Deutsch when the name is unknown or in the wrong case.
    LoadTexts(QStringLiteral("Spanish"));
    const SettingsContent content = LoadSettings(path);
    QCOMPARE(content.settings.Language, expected);
    QCOMPARE(CurrentLanguage(), expected);
    QVERIFY(
        FormatSettings(content.settings, content.devices).contains("Language = " + expected.toUtf8() + "\n"));
}

void TestSettingsFile::absentFileGivesDefaults()
{
    QTemporaryDir dir;
    // A first start speaks the system's language (the table of locales is
    // test_firststart's); the other defaults are those of an empty file.
    const QString system = SystemLanguage();
    // Any language other than the system's is loaded first, so a change to the system language can
    // only come from LoadSettings.
    LoadTexts(system == QLatin1String("Turkish") ? QStringLiteral("English") : QStringLiteral("Turkish"));
    const SettingsContent content = LoadSettings(dir.filePath(QStringLiteral("missing.ini")));
    QCOMPARE(DescribeMain(content.settings), system + QStringLiteral("|3|3|0||0"));
    QVERIFY(content.devices.isEmpty());
    QCOMPARE(CurrentLanguage(), system);
    // Loading a missing file must not create it.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing.ini"))));
}

void TestSettingsFile::hostileFilesAreReadWithoutHarm_data()
{
    QTest::addColumn<QByteArray>("file");
    QRandomGenerator random(20261211);
    // One MiB of random bytes from a fixed seed, so a failure repeats.
    QByteArray garbage(1 << 20, Qt::Uninitialized);
    for (char& c : garbage)
        c = char(random.bounded(256));
    QTest::newRow("binary garbage") << garbage;
    QTest::newRow("invalid UTF-8 after the mark")
        << QByteArray("\xEF\xBB\xBF\n[0]\nName = \xC3\x28\xFF\xFE\n");
    QTest::newRow("1 MB line") << QByteArray("[0]\nName = ") + QByteArray(1 << 20, 'x');
    QTest::newRow("cut in the middle of a line") << QByteArray("\xEF\xBB\xBF\n[Main]\nLanguage = Eng");
    QByteArray many = "[Main]\n";
    for (int i = 0; i < 20000; ++i)
        many += '[' + QByteArray::number(i) + "]\nName = r" + QByteArray::number(i) + "\nHTTPS=1\n";
    QTest::newRow("20000 receivers") << many;
}

void TestSettingsFile::hostileFilesAreReadWithoutHarm()
{
    QFETCH(QByteArray, file);
    const SettingsContent content = ParseSettings(file);
    // Whatever was read is written back as a clean file that reads the same.
    const QByteArray written = FormatSettings(content.settings, content.devices);
    // Whatever was read, the output starts with the mark, [Main] and a Language line, and it reads
    // back to the same receivers.
    QVERIFY(written.startsWith("\xEF\xBB\xBF\n[Main]\nLanguage = "));
    const SettingsContent again = ParseSettings(written);
    QCOMPARE(again.devices, content.devices);
}

void TestSettingsFile::saveIsOwnerOnlyAndLeavesNoTemporaryFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    WriteFile(path, "old");
    // The file starts out readable by others, to show that the save resets the mode.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const SettingsContent golden = GoldenContent();
    QVERIFY(SaveSettings(path, golden.settings, golden.devices));
    // The current-user flags are masked off because QFile reports them on top of the owner flags.
    // What remains must be exactly owner read and write.
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The only file left is the settings file, so no temporary file of the save remains.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("Vantora.ini") });
}

void TestSettingsFile::failedSaveKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    const QByteArray old = "\xEF\xBB\xBF\n[Main]\nLanguage = English\n";
    WriteFile(path, old);

    // A file-size limit makes the write fail half-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // 16 bytes is far below the golden content's size, so the save fails part-way.
    limit.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &limit);
    const SettingsContent golden = GoldenContent();
    QString reason;
    const bool ok = SaveSettings(path, golden.settings, golden.devices, &reason);
    // The limit is restored right after the save and before any check, so a failing check cannot
    // leave the limit in force.
    setrlimit(RLIMIT_FSIZE, &saved);

    QVERIFY(!ok);
    QVERIFY(!reason.isEmpty());
    QCOMPARE(ReadFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("Vantora.ini") });
}

// A backup is taken only on the first save made through each SettingsFile object, and only when a
// previous file exists. The backup is owner-only even when the original could be read by others.
// Later saves in the same run leave it as it was.
void TestSettingsFile::firstSaveOfARunKeepsThePreviousFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    const QString backup = path + QStringLiteral(".bak");
    const SettingsContent golden = GoldenContent();

    // Without a previous file there is nothing to keep.
    SettingsFile fresh(path);
    fresh.Load();
    QCOMPARE(fresh.Save(golden.settings, {}), QString());
    QVERIFY(!QFile::exists(backup));

    WriteFile(path, OldFile);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    SettingsFile run(path);
    run.Load();
    QCOMPARE(run.Save(golden.settings, {}), QString());
    QCOMPARE(ReadFile(backup), OldFile);
    QCOMPARE(QFile::permissions(backup) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(run.Save(golden.settings, golden.devices), QString());
    QCOMPARE(ReadFile(backup), OldFile);

    // The next run keeps what the last one wrote.
    SettingsFile next(path);
    next.Load();
    QCOMPARE(next.Save(golden.settings, {}), QString());
    // The next run backs up what the previous run last wrote, which is the full golden content.
    QCOMPARE(ReadFile(backup), FormatSettings(golden.settings, golden.devices));
}

void TestSettingsFile::backupThatCannotBeMadeDoesNotStopTheSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    WriteFile(path, OldFile);
    // A folder at the backup's name makes the copy fail. A warning naming it is expected, and the
    // save must still succeed.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Vantora.ini.bak")));
    SettingsFile file(path);
    file.Load();
    const SettingsContent golden = GoldenContent();
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral(
            "^Vantora: the previous settings could not be kept as .*/Vantora\\.ini\\.bak: .+")));
    QCOMPARE(file.Save(golden.settings, golden.devices), QString());
    QCOMPARE(ReadFile(path), FormatSettings(golden.settings, golden.devices));
}

// A folder stands in for a file the program may not read: the tests may run
// as root, who reads any file whatever its permissions.
void TestSettingsFile::fileThatCannotBeReadIsNeverWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    // A folder at the settings path makes it impossible to read even as root. Load flags it, and
    // Save refuses with the message and the path while leaving the folder alone.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Vantora.ini")));
    LoadTexts(QStringLiteral("English"));
    SettingsFile file(path);
    const SettingsContent content = file.Load();
    QVERIFY(file.Unreadable());
    QVERIFY(content.devices.isEmpty());
    const SettingsContent golden = GoldenContent();
    QCOMPARE(file.Save(golden.settings, golden.devices), Text(TextSettingsUnreadable) + u'\n' + path);
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "Vantora.ini" });

    // A file that is merely absent is written.
    SettingsFile absent(dir.filePath(QStringLiteral("other.ini")));
    absent.Load();
    QVERIFY(!absent.Unreadable());
    QCOMPARE(absent.Save(golden.settings, golden.devices), QString());
}

void TestSettingsFile::fileWithNothingKnownIsNeverWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("kept");
    // Hand-edited in another encoding, another program's file, a damaged one:
    // a run would save its defaults over it, and the next run's backup would
    // replace the only copy left.
    const QString text
        = QStringLiteral("[Main]\r\nLanguage = English\r\n[0]\r\nName = Roof\r\nPass = pw\r\n");
    // The mark bytes FF FE followed by the string's raw 16-bit units, two bytes per unit.
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QTest::newRow("saved as UTF-16") << utf16 << true;
    QTest::newRow("group names in another case") << QByteArray("[main]\nLanguage = English\n") << true;
    QTest::newRow("another program's file") << QByteArray("[General]\ngeometry=@ByteArray(x)\n") << true;
    QTest::newRow("a comment alone") << QByteArray("; receivers: Roof 192.0.2.7\n") << true;
    // The explicit length keeps the leading NUL byte in the data.
    QTest::newRow("binary") << QByteArray("\x00\x01\x7F\xFF\xFE\n[", 7) << true;
    // Nothing there to lose, or something the program reads and writes back.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("mark, blanks and line ends") << QByteArray("\xEF\xBB\xBF\n \t\r\n\n") << false;
    QTest::newRow("Main alone") << QByteArray("[Main]\n") << false;
    QTest::newRow("a receiver alone") << QByteArray("[0]\nName = Roof\n") << false;
    QTest::newRow("Options alone") << QByteArray("[Options]\nTone = 1\n") << false;
}

void TestSettingsFile::fileWithNothingKnownIsNeverWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    WriteFile(path, file);
    LoadTexts(QStringLiteral("English"));
    const SettingsContent golden = GoldenContent();
    // Two runs, each saving what the user did.
    for (int run = 0; run < 2; ++run) {
        SettingsFile settings(path);
        settings.Load();
        QCOMPARE(settings.Unreadable(), kept);
        const QString refusal = kept ? Text(TextSettingsUnrecognised) + u'\n' + path : QString();
        QCOMPARE(settings.Problem(), refusal);
        QCOMPARE(settings.Save(golden.settings, golden.devices), refusal);
    }
    if (kept) {
        QCOMPARE(ReadFile(path), file);
        QVERIFY(!QFile::exists(path + QStringLiteral(".bak")));
    } else {
        QCOMPARE(ReadFile(path), FormatSettings(golden.settings, golden.devices));
    }
}

void TestSettingsFile::credentialsTheFormTakesComeBackAsTyped_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pass");
    QTest::newRow("blanks inside") << QStringLiteral("ro ot") << QStringLiteral("pa ss");
    QTest::newRow("blanks after") << QStringLiteral("root  ") << QStringLiteral("pa ss \t");
    QTest::newRow("blanks before") << QStringLiteral("  root") << QStringLiteral("  pa ss");
    QTest::newRow("tab before") << QStringLiteral("root") << QStringLiteral("\tpw");
    QTest::newRow("blanks only") << QStringLiteral(" ") << QStringLiteral("\t ");
    QTest::newRow("other spaces before") << QStringLiteral("\u00A0root") << QStringLiteral("\u2003pw");
    QTest::newRow("equals signs and semicolons") << QStringLiteral("=root;") << QStringLiteral("; =pw= ");
}

// What the device form accepts, the next start reads back exactly; what the
// file could not keep, the form refuses.
void TestSettingsFile::credentialsTheFormTakesComeBackAsTyped()
{
    QFETCH(QString, user);
    QFETCH(QString, pass);
    DeviceProfile form;
    form.Name = QStringLiteral("Roof");
    form.Address = QStringLiteral("192.0.2.7");
    form.User = user;
    form.Pass = pass;
    // The form is normalized and then checked. The check must report CredentialsLeadingBlank
    // exactly when a write-and-read round trip fails to give back the typed user and password.
    // Reading drops blanks after '=' but keeps trailing ones, as readingSyntax shows.
    form = NormalizedDeviceForm(form);
    const FormProblem problem = CheckDeviceForm(form);
    const SettingsContent read = ParseSettings(FormatSettings(AppSettings {}, DeviceList { form }));
    QCOMPARE(read.devices.size(), 1);
    const bool same = read.devices.first().User == user && read.devices.first().Pass == pass;
    QCOMPARE(problem, same ? FormProblem::None : FormProblem::CredentialsLeadingBlank);
}

void TestSettingsFile::programDirRules_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("workingDir");
    QTest::addColumn<QString>("expected");
    // A program directly in /tmp takes the working folder instead, with a slash added; a program
    // in a folder below /tmp keeps its own folder.
    QTest::newRow("beside the program") << "/opt/vantora/vantora"
                                        << "/home/u"
                                        << "/opt/vantora/";
    QTest::newRow("directly in /tmp") << "/tmp/vantora"
                                      << "/home/u"
                                      << "/home/u/";
    QTest::newRow("below /tmp") << "/tmp/x/vantora"
                                << "/home/u"
                                << "/tmp/x/";
    QTest::newRow("working dir with slash") << "/tmp/vantora"
                                            << "/srv/"
                                            << "/srv/";
}

void TestSettingsFile::programDirRules()
{
    QFETCH(QString, executable);
    QFETCH(QString, workingDir);
    QFETCH(QString, expected);
    QCOMPARE(ComputeProgramDir(executable, workingDir), expected);
}

void TestSettingsFile::settingsPathFallsBackWhenProgramDirIsReadOnly()
{
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    // A writable program folder keeps the file beside the program.
    QCOMPARE(
        ResolveSettingsPath(programDir, QStringLiteral("/cfg")), programDir + QStringLiteral("Vantora.ini"));
    // A folder that does not exist (or cannot be written) sends the file to the
    // user's configuration folder.
    QCOMPARE(ResolveSettingsPath(dir.filePath(QStringLiteral("gone/")), QStringLiteral("/cfg")),
        QStringLiteral("/cfg/Vantora.ini"));
}

void TestSettingsFile::installedCopyKeepsItsSettingsInTheConfigFolder()
{
    // A prefix laid out as the install step lays it out: bin/ and the marker
    // under share/. Its bin folder is writable here (as it is for root), yet
    // the file goes to the configuration folder.
    QTemporaryDir prefix;
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    // Without the marker, bin/ is an ordinary writable folder and the file stays beside the
    // program.
    QVERIFY(!IsInstalledCopy(bin));
    QCOMPARE(ResolveSettingsPath(bin + u'/', QStringLiteral("/cfg"), IsInstalledCopy(bin)),
        bin + QStringLiteral("/Vantora.ini"));

    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("share/vantora"))));
    QFile marker(prefix.filePath(QStringLiteral("share/vantora/installed")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QVERIFY(IsInstalledCopy(bin));
    QCOMPARE(ResolveSettingsPath(bin + u'/', QStringLiteral("/cfg"), IsInstalledCopy(bin)),
        QStringLiteral("/cfg/Vantora.ini"));

    // A folder in the marker's place is no marker.
    QVERIFY(marker.remove());
    // A folder at the marker's path must not count as the marker.
    QVERIFY(QDir().mkpath(marker.fileName()));
    QVERIFY(!IsInstalledCopy(bin));
    QVERIFY(!IsInstalledCopy(QString()));
}

namespace {

// The user the tests hand files to when they run as the administrator.
constexpr uid_t Stranger = 65534;

bool HandToStranger(const QString& path)
{
    // lchown changes the owner of a link itself rather than of its target.
    return ::lchown(QFile::encodeName(path).constData(), Stranger, Stranger) == 0;
}

bool SetMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

void TestSettingsFile::settingsOnlyInFoldersNobodyElseCanChange_data()
{
    QTest::addColumn<QString>("program"); // how the folder beside the program is
    QTest::addColumn<QString>("config"); // how the configuration folder is
    QTest::addColumn<QString>("expected"); // "beside", "config" or "none"
    QTest::addColumn<bool>("stranger"); // the row hands a folder to another user

    // "beside" means next to the program, "config" means in the configuration folder, and "none"
    // means neither is used.
    QTest::newRow("own folder") << "private" << "private" << "beside" << false;
    QTest::newRow("own folder, configuration not made yet") << "private" << "missing" << "beside" << false;
    // Anyone may put a settings file, a backup or a lock link there.
    QTest::newRow("shared with the sticky bit (/tmp)") << "sticky" << "private" << "config" << false;
    QTest::newRow("group may write") << "group" << "private" << "config" << false;
    QTest::newRow("others may write the folder above") << "open above" << "missing" << "config" << false;
    QTest::newRow("another user's folder") << "stranger" << "private" << "config" << true;
    // Root started with a user's HOME: neither read nor written there.
    QTest::newRow("configuration of another user") << "sticky" << "stranger" << "none" << true;
    QTest::newRow("configuration below another user's home") << "sticky" << "stranger above" << "none" << true;
    QTest::newRow("configuration others may write") << "sticky" << "group" << "none" << false;
}

void TestSettingsFile::settingsOnlyInFoldersNobodyElseCanChange()
{
    QFETCH(QString, program);
    QFETCH(QString, config);
    QFETCH(QString, expected);
    QFETCH(bool, stranger);
    // Rows that change ownership need root and are skipped otherwise.
    if (stranger && ::geteuid() != 0)
        QSKIP("Handing a folder to another user takes the administrator.");

    QTemporaryDir dir;
    // The canonical path resolves symbolic links in the temporary folder's path, so the expected
    // paths contain none.
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + u'/';
    // Each folder below one of its own, so that the row can open the one above.
    const auto make = [&root](const QString& name, const QString& how) {
        const QString above = root + name;
        const QString folder = above + QStringLiteral("/folder");
        if (!QDir().mkpath(how == QLatin1String("missing") ? above : folder))
            return QString();
        bool done = SetMode(above, 0700);
        if (how == QLatin1String("sticky"))
            done = done && SetMode(folder, 01777);
        else if (how == QLatin1String("group"))
            done = done && SetMode(folder, 0770);
        else if (how == QLatin1String("open above"))
            done = done && SetMode(above, 0777) && SetMode(folder, 0700);
        else if (how == QLatin1String("stranger"))
            done = done && SetMode(folder, 0700) && HandToStranger(folder);
        else if (how == QLatin1String("stranger above"))
            done = done && SetMode(above, 0755) && HandToStranger(above) && SetMode(folder, 0700);
        else if (how == QLatin1String("private"))
            done = done && SetMode(folder, 0700);
        return done ? folder + u'/' : QString();
    };
    const QString programDir = make(QStringLiteral("program"), program);
    const QString configDir = make(QStringLiteral("config"), config);
    QVERIFY(!programDir.isEmpty() && !configDir.isEmpty());

    const SettingsPlace place = ResolveSettingsPlace(programDir, configDir);
    const QString beside = programDir + QStringLiteral("Vantora.ini");
    const QString inConfig = configDir + QStringLiteral("Vantora.ini");
    QCOMPARE(place.Path,
        expected == QLatin1String("beside") ? beside
            : expected == QLatin1String("config") ? inConfig
                                                 : QString());
    // RefusedFolder is set whenever the folder beside the program was not used, and
    // UntrustedFolder only when no place could be used.
    QCOMPARE(place.RefusedFolder.isEmpty(), expected == QLatin1String("beside"));
    QCOMPARE(place.UntrustedFolder.isEmpty(), expected != QLatin1String("none"));

    // A run in such a place reads nothing and writes nothing.
    if (expected == QLatin1String("none")) {
        LoadTexts(QStringLiteral("English"));
        // A refused file loads exactly what an absent file would and names the configuration
        // folder in its problem. Its Save returns that problem and creates nothing.
        SettingsFile refused = SettingsFile::Refused(place.UntrustedFolder);
        QCOMPARE(refused.Load(), LoadSettings(root + QStringLiteral("absent.ini")));
        QCOMPARE(refused.Problem(), Text(TextSettingsFolderNotPrivate) + u'\n' + configDir);
        const SettingsContent golden = GoldenContent();
        QCOMPARE(refused.Save(golden.settings, golden.devices), refused.Problem());
        QVERIFY(!QFile::exists(inConfig));
    }
}

void TestSettingsFile::plantedFilesAreNeitherReadNorFollowed_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("settings: a link to the user's shell start file") << QStringLiteral("link");
    QTest::newRow("settings: a pipe, which would hold the start") << QStringLiteral("pipe");
    QTest::newRow("settings: another user's file") << QStringLiteral("stranger");
    QTest::newRow("backup: a link to the user's shell start file") << QStringLiteral("backup link");
}

// In the user's own folder something may still stand at the settings' names
// (left from a run as another user, or made by the user's own tools): it is
// never read, never written through, and what it points to stays as it was.
void TestSettingsFile::plantedFilesAreNeitherReadNorFollowed()
{
    QFETCH(QString, planted);
    if (planted == QLatin1String("stranger") && ::geteuid() != 0)
        QSKIP("Handing a file to another user takes the administrator.");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vantora.ini"));
    const QString backup = path + QStringLiteral(".bak");
    const QString bashrc = dir.filePath(QStringLiteral("bashrc"));
    const QByteArray shell = "echo the user's own start file\n";
    WriteFile(bashrc, shell);
    const QByteArray theirs = "\xEF\xBB\xBF\n[Main]\nVLC-Path = /tmp/theirs.sh\n[0]\nName = Theirs\n";

    // The link row points the settings name at the start file, the pipe row leaves a FIFO that
    // would block an open for reading, and the stranger row makes a file owned by another user.
    // The last row plants a link at the backup's name only.
    if (planted == QLatin1String("link")) {
        QVERIFY(QFile::link(bashrc, path));
    } else if (planted == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (planted == QLatin1String("stranger")) {
        WriteFile(path, theirs);
        QVERIFY(HandToStranger(path));
    } else {
        WriteFile(path, OldFile);
        QVERIFY(QFile::link(bashrc, backup));
    }

    LoadTexts(QStringLiteral("English"));
    SettingsFile file(path);
    const SettingsContent content = file.Load();
    const SettingsContent golden = GoldenContent();
    // The settings file itself is ordinary here, so the save goes ahead. The copy replaces the
    // link instead of writing through it.
    if (planted == QLatin1String("backup link")) {
        QVERIFY(!file.Unreadable());
        QCOMPARE(file.Save(golden.settings, golden.devices), QString());
        QCOMPARE(ReadFile(path), FormatSettings(golden.settings, golden.devices));
        // The link itself was replaced by the copy.
        QVERIFY(!QFileInfo(backup).isSymLink());
        QCOMPARE(ReadFile(backup), OldFile);
    } else {
        QVERIFY(file.Unreadable());
        QCOMPARE(file.Problem(), Text(TextSettingsNotOwnFile) + u'\n' + path);
        QCOMPARE(content.settings.VlcPath, QString());
        QVERIFY(content.devices.isEmpty());
        QCOMPARE(file.Save(golden.settings, golden.devices), file.Problem());
        QVERIFY(!QFile::exists(backup));
    }
    // In every row, the start file the link pointed to is unchanged.
    QCOMPARE(ReadFile(bashrc), shell);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
