#include "measure/transponderchoice.h"
#include "receiver/lamedb.h"

#include <QTest>

using namespace vantora;

namespace {

constexpr std::uint32_t Astra = 0x00C00000;
constexpr std::uint32_t Hotbird = 0x008C0000;

struct Tp
{
    std::uint16_t Tsid;
    std::uint32_t FrequencyKHz;
    int Polarisation; // 0 H, 1 V, 2 L, 3 R
    LamedbSystem System;
    std::uint32_t SymbolRate;
    std::uint32_t Namespace = Astra;
    // Left to the tuner: no code rate, so no threshold either.
    bool AutomaticFec = false;
};

struct Svc
{
    std::uint16_t Sid;
    std::uint16_t Tsid;
    int Type;
    QString Name;
    QString Flags = QStringLiteral("p:Test");
    std::uint32_t Namespace = Astra;
};

Lamedb MakeDatabase(const QList<Tp>& transponders, const QList<Svc>& services)
{
    Lamedb database;
    database.Version = 4;
    for (const Tp& tp : transponders) {
        LamedbTransponder t;
        t.Key = { tp.Namespace, tp.Tsid, 1 };
        t.FrequencyKHz = tp.FrequencyKHz;
        t.SymbolRate = tp.SymbolRate;
        t.Polarisation = LamedbPolarisation(tp.Polarisation);
        t.System = tp.System;
        t.Modulation = tp.System == LamedbSystem::DvbS2 ? LamedbModulation::Psk8 : LamedbModulation::Qpsk;
        t.Fec = tp.AutomaticFec ? LamedbCodeRate::Auto : LamedbCodeRate::R3_4;
        database.Transponders.append(t);
    }
    for (const Svc& svc : services) {
        LamedbService s;
        s.ServiceId = svc.Sid;
        s.Transponder = { svc.Namespace, svc.Tsid, 1 };
        s.ServiceType = svc.Type;
        s.Name = svc.Name;
        s.Flags = svc.Flags;
        database.Services.append(s);
    }
    return database;
}

// The four quarters' chosen channel names, "-" where none.
QStringList Names(const TransponderChoice& choice)
{
    QStringList names;
    for (const std::optional<CheckedTransponder>& chosen : choice)
        names.append(chosen ? chosen->Channel : QStringLiteral("-"));
    return names;
}

const QList<Tp> FourQuarters {
    { 0x3FB, 11494000, 0, LamedbSystem::DvbS2, 22000000 },
    { 0x3F3, 11347000, 1, LamedbSystem::DvbS2, 22000000 },
    { 0x441, 12187000, 0, LamedbSystem::DvbS2, 27500000 },
    { 0x421, 12460000, 1, LamedbSystem::DvbS, 27500000 },
    // Second transponders in the low band: one DVB-S with a higher symbol
    // rate, one DVB-S2 with a higher one still.
    { 0x401, 11362000, 0, LamedbSystem::DvbS, 29700000 },
    { 0x402, 11464000, 1, LamedbSystem::DvbS2, 23000000 },
    { 0x403, 11758000, 1, LamedbSystem::DvbS, 27500000 },
    // The same frequencies on another satellite.
    { 0x501, 11494000, 0, LamedbSystem::DvbS2, 30000000, Hotbird },
};

} // namespace

class TestTransponderChoice : public QObject
{
    Q_OBJECT

private slots:
    void Choice_data()
    {
        QTest::addColumn<QList<Tp>>("transponders");
        QTest::addColumn<QList<Svc>>("services");
        QTest::addColumn<QStringList>("expected");

        const Svc lowH { 0x283D, 0x3FB, 1, "Low H" };
        const Svc lowV { 0x2B7A, 0x3F3, 0x19, "Low V" };
        const Svc highH { 0x2F1C, 0x441, 0x19, "High H" };
        const Svc highV { 0x2EF4, 0x421, 1, "High V" };
        const QList<Svc> four { lowH, lowV, highH, highV };
        QTest::newRow("all quarters")
            << FourQuarters << four << QStringList { "Low H", "Low V", "High H", "High V" };
        // A transponder without any service cannot be zapped to.
        QTest::newRow("no service on high vertical") << FourQuarters << QList<Svc> { lowH, lowV, highH }
                                                     << QStringList { "Low H", "Low V", "High H", "-" };
        // Vertical transponders with only radio and data services still test
        // the 13 V supply.
        const Svc radioV { 0x30, 0x3F3, 2, "Radio V" };
        const Svc dataV { 0x31, 0x421, 12, "Data V" };
        QTest::newRow("radio and data where no TV is")
            << FourQuarters << QList<Svc> { lowH, radioV, highH, dataV }
            << QStringList { "Low H", "Radio V", "High H", "Data V" };

        const Svc radio { 0x10, 0x401, 2, "Radio on DVB-S 29.7" };
        const Svc fastDvbS { 0x11, 0x401, 1, "DVB-S 29.7" };
        const Svc scrambled { 0x12, 0x402, 0x19, "Pay DVB-S2", "p:Pay,c:15020a,C:0500" };
        const Svc cachedPids { 0x13, 0x402, 0x19, "Free DVB-S2", "p:Free,c:15020a" };
        const Svc slowFree { 0x14, 0x3FB, 1, "Free DVB-S2 22.0" };
        QTest::newRow("television before radio")
            << FourQuarters << QList<Svc> { radio, fastDvbS } << QStringList { "DVB-S 29.7", "-", "-", "-" };
        QTest::newRow("DVB-S2 before the higher symbol rate")
            << FourQuarters << QList<Svc> { fastDvbS, slowFree }
            << QStringList { "Free DVB-S2 22.0", "-", "-", "-" };
        QTest::newRow("free before scrambled, cached PIDs are not scrambling")
            << FourQuarters << QList<Svc> { scrambled, lowV, cachedPids }
            << QStringList { "-", "Free DVB-S2", "-", "-" };
        QTest::newRow("scrambled when nothing else")
            << FourQuarters << QList<Svc> { scrambled } << QStringList { "-", "Pay DVB-S2", "-", "-" };
        QTest::newRow("higher symbol rate among equals") << FourQuarters << QList<Svc> { lowV, cachedPids }
                                                         << QStringList { "-", "Free DVB-S2", "-", "-" };
        QTest::newRow("first in the list among equals")
            << FourQuarters << QList<Svc> { { 0x40, 0x3FB, 1, "First" }, { 0x41, 0x3FB, 1, "Second" } }
            << QStringList { "First", "-", "-", "-" };
        // 11758 MHz vertical is already high band.
        QTest::newRow("band edge") << FourQuarters << QList<Svc> { { 0x15, 0x403, 1, "11758 V" } }
                                   << QStringList { "-", "-", "-", "11758 V" };
        // The switch frequency itself is tuned in the low band.
        QTest::newRow("switch frequency is low band")
            << QList<Tp> { { 0x50, 11700000, 0, LamedbSystem::DvbS2, 27500000 },
                   { 0x51, 11700001, 1, LamedbSystem::DvbS2, 27500000 } }
            << QList<Svc> { { 1, 0x50, 1, "11700.000 H" }, { 2, 0x51, 1, "11700.001 V" } }
            << QStringList { "11700.000 H", "-", "-", "11700.001 V" };
        const Svc other { 0x20, 0x501, 1, "Other satellite", "p:X", Hotbird };
        QTest::newRow("other satellite left out")
            << FourQuarters << QList<Svc> { other } << QStringList { "-", "-", "-", "-" };
        // A service whose transponder the list does not hold cannot be tuned.
        QTest::newRow("service without transponder")
            << FourQuarters << QList<Svc> { { 0x60, 0x777, 1, "Lost" } }
            << QStringList { "-", "-", "-", "-" };

        // Without a code rate no margin can be told: a known threshold comes
        // before free TV, and within it free TV before the rest.
        const QList<Tp> automatic {
            { 0x70, 11300000, 0, LamedbSystem::DvbS2, 30000000, Astra, true },
            { 0x71, 11400000, 0, LamedbSystem::DvbS, 22000000 },
            { 0x72, 12100000, 1, LamedbSystem::DvbS2, 30000000, Astra, true },
        };
        QTest::newRow("known threshold before free TV")
            << automatic
            << QList<Svc> { { 1, 0x70, 0x19, "Free TV, automatic" }, { 2, 0x71, 2, "Radio, 3/4" } }
            << QStringList { "Radio, 3/4", "-", "-", "-" };
        QTest::newRow("known threshold, then free TV")
            << automatic
            << QList<Svc> { { 1, 0x70, 0x19, "Free TV, automatic" }, { 2, 0x71, 2, "Radio, 3/4" },
                   { 3, 0x71, 1, "Pay TV, 3/4", "p:P,C:0500" }, { 4, 0x71, 1, "Free TV, 3/4" } }
            << QStringList { "Free TV, 3/4", "-", "-", "-" };
        QTest::newRow("automatic when nothing else")
            << automatic << QList<Svc> { { 5, 0x72, 1, "Automatic V" } }
            << QStringList { "-", "-", "-", "Automatic V" };

        const QList<Tp> circular {
            { 0x10, 11013000, 2, LamedbSystem::DvbS2, 27500000 },
            { 0x11, 11054000, 3, LamedbSystem::DvbS2, 27500000 },
            { 0x12, 12130000, 3, LamedbSystem::DvbS, 27500000 },
        };
        const QList<Svc> circularServices {
            { 1, 0x10, 1, "Left" },
            { 2, 0x11, 1, "Right" },
            { 3, 0x12, 1, "High right" },
        };
        QTest::newRow("circular: left as H, right as V")
            << circular << circularServices << QStringList { "Left", "Right", "-", "High right" };
    }

    void Choice()
    {
        QFETCH(QList<Tp>, transponders);
        QFETCH(QList<Svc>, services);
        QFETCH(QStringList, expected);
        const Lamedb database = MakeDatabase(transponders, services);
        QCOMPARE(Names(ChooseTransponders(&database, Astra)), expected);
    }

    // What the report shows of a choice, and the reference it zaps to, come
    // from the channel list: its transponder and its service.
    void ChosenValues()
    {
        const Svc highV { 0x2EF4, 0x421, 1, "High V" };
        const Svc right { 2, 0x11, 1, "Right" };
        const Lamedb database
            = MakeDatabase(FourQuarters + QList<Tp> { { 0x11, 12054000, 3, LamedbSystem::DvbS2, 30000000 } },
                { highV, right });
        const TransponderChoice choice = ChooseTransponders(&database, 0x00C0ABCD);
        QVERIFY(choice[3]);
        QCOMPARE(choice[3]->Channel, QStringLiteral("Right"));
        QCOMPARE(choice[3]->Reference, QStringLiteral("1:0:1:2:11:1:C00000:0:0:0:"));
        QCOMPARE(choice[3]->FrequencyKHz, 12054000);
        QCOMPARE(choice[3]->Pol, Polarisation::CircularRight);
        QCOMPARE(choice[3]->SymbolRate, 30000000);
        QVERIFY(choice[3]->Mode);
        QCOMPARE(
            *choice[3]->Mode, (TransmissionMode { DeliverySystem::DvbS2, Modulation::Psk8, CodeRate::R3_4 }));
    }

    // As the receiver writes references: upper-case hexadecimal without
    // leading zeros, the type in hexadecimal too.
    void References_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("sid");
        QTest::addColumn<int>("tsid");
        QTest::addColumn<int>("onid");
        QTest::addColumn<uint>("dvbNamespace");
        QTest::addColumn<QString>("reference");
        QTest::newRow("HD") << 25 << 0x2B66 << 0x3F3 << 1 << 0x00C00000u << "1:0:19:2B66:3F3:1:C00000:0:0:0:";
        QTest::newRow("radio, west, namespace with frequency")
            << 2 << 0x000A << 0x0001 << 0x0085 << 0x0DCA2EEEu << "1:0:2:A:1:85:DCA2EEE:0:0:0:";
        QTest::newRow("largest") << 0xFFFF << 0xFFFF << 0xFFFF << 0xFFFF << 0xFFFFFFFFu
                                 << "1:0:FFFF:FFFF:FFFF:FFFF:FFFFFFFF:0:0:0:";
    }
    void References()
    {
        QFETCH(int, type);
        QFETCH(int, sid);
        QFETCH(int, tsid);
        QFETCH(int, onid);
        QFETCH(uint, dvbNamespace);
        QFETCH(QString, reference);
        LamedbService service;
        service.ServiceType = type;
        service.ServiceId = std::uint16_t(sid);
        service.Transponder = { dvbNamespace, std::uint16_t(tsid), std::uint16_t(onid) };
        QCOMPARE(ServiceReferenceOf(service), reference);
    }

    // Stop ends the choice: a set flag leaves nothing chosen however long
    // the list, while an unset one changes nothing.
    void Cancel_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("running") << false << QStringList { "Low H", "-", "-", "-" };
        QTest::newRow("cancelled") << true << QStringList { "-", "-", "-", "-" };
    }
    void Cancel()
    {
        QFETCH(bool, cancelled);
        QFETCH(QStringList, expected);
        QList<Svc> services;
        for (int i = 0; i < 20000; ++i)
            services.append({ std::uint16_t(i + 1), 0x3FB, 1, i == 0 ? "Low H" : "Later" });
        const Lamedb database = MakeDatabase(FourQuarters, services);
        const std::atomic<bool> cancel { cancelled };
        QCOMPARE(Names(ChooseTransponders(&database, Astra, &cancel)), expected);
    }

    void NoDatabase()
    {
        QCOMPARE(Names(ChooseTransponders(nullptr, Astra)), (QStringList { "-", "-", "-", "-" }));
    }
};

QTEST_GUILESS_MAIN(TestTransponderChoice)
#include "test_transponderchoice.moc"
