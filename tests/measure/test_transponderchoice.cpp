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
        t.Fec = LamedbCodeRate::R3_4;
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

QString Ref(const Svc& svc)
{
    return QStringLiteral("1:0:%1:%2:%3:1:%4:0:0:0:")
        .arg(svc.Type, 0, 16)
        .arg(svc.Sid, 0, 16)
        .arg(svc.Tsid, 0, 16)
        .arg(svc.Namespace, 0, 16)
        .toUpper();
}

BouquetList MakeBouquets(const QList<Svc>& services)
{
    Bouquet bouquet;
    bouquet.Name = QStringLiteral("Favourites");
    bouquet.Services.append({ QStringLiteral("-- marker --"), QStringLiteral("1:64:0:0:0:0:0:0:0:0:") });
    for (const Svc& svc : services)
        bouquet.Services.append({ svc.Name, Ref(svc) });
    return { bouquet };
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
        QTest::addColumn<QList<Svc>>("inBouquets");
        QTest::addColumn<QStringList>("expected");

        const Svc lowH { 0x283D, 0x3FB, 1, "Low H" };
        const Svc lowV { 0x2B7A, 0x3F3, 0x19, "Low V" };
        const Svc highH { 0x2F1C, 0x441, 0x19, "High H" };
        const Svc highV { 0x2EF4, 0x421, 1, "High V" };
        const QList<Svc> four { lowH, lowV, highH, highV };
        QTest::newRow("all quarters")
            << FourQuarters << four << four << QStringList { "Low H", "Low V", "High H", "High V" };
        QTest::newRow("high vertical missing") << FourQuarters << four << QList<Svc> { lowH, lowV, highH }
                                               << QStringList { "Low H", "Low V", "High H", "-" };
        // Only what the bouquets hold counts, however much the database knows.
        QTest::newRow("not in the bouquets")
            << FourQuarters << four << QList<Svc> {} << QStringList { "-", "-", "-", "-" };

        const Svc radio { 0x10, 0x401, 2, "Radio on DVB-S 29.7" };
        const Svc fastDvbS { 0x11, 0x401, 1, "DVB-S 29.7" };
        const Svc scrambled { 0x12, 0x402, 0x19, "Pay DVB-S2", "p:Pay,c:15020a,C:0500" };
        const Svc cachedPids { 0x13, 0x402, 0x19, "Free DVB-S2", "p:Free,c:15020a" };
        const Svc slowFree { 0x14, 0x3FB, 1, "Free DVB-S2 22.0" };
        QTest::newRow("television before radio")
            << FourQuarters << QList<Svc> { radio, fastDvbS } << QList<Svc> { radio, fastDvbS }
            << QStringList { "DVB-S 29.7", "-", "-", "-" };
        QTest::newRow("DVB-S2 before the higher symbol rate")
            << FourQuarters << QList<Svc> { fastDvbS, slowFree } << QList<Svc> { fastDvbS, slowFree }
            << QStringList { "Free DVB-S2 22.0", "-", "-", "-" };
        QTest::newRow("free before scrambled, cached PIDs are not scrambling")
            << FourQuarters << QList<Svc> { scrambled, cachedPids, lowV }
            << QList<Svc> { scrambled, lowV, cachedPids } << QStringList { "-", "Free DVB-S2", "-", "-" };
        QTest::newRow("scrambled when nothing else")
            << FourQuarters << QList<Svc> { scrambled } << QList<Svc> { scrambled }
            << QStringList { "-", "Pay DVB-S2", "-", "-" };
        QTest::newRow("higher symbol rate among equals")
            << FourQuarters << QList<Svc> { lowV, cachedPids } << QList<Svc> { lowV, cachedPids }
            << QStringList { "-", "Free DVB-S2", "-", "-" };
        // 11758 MHz vertical is already high band.
        QTest::newRow("band edge") << FourQuarters << QList<Svc> { { 0x15, 0x403, 1, "11758 V" } }
                                   << QList<Svc> { { 0x15, 0x403, 1, "11758 V" } }
                                   << QStringList { "-", "-", "-", "11758 V" };
        const Svc other { 0x20, 0x501, 1, "Other satellite", "p:X", Hotbird };
        QTest::newRow("other satellite left out")
            << FourQuarters << QList<Svc> { other } << QList<Svc> { other }
            << QStringList { "-", "-", "-", "-" };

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
            << circular << circularServices << circularServices
            << QStringList { "Left", "Right", "-", "High right" };
    }

    void Choice()
    {
        QFETCH(QList<Tp>, transponders);
        QFETCH(QList<Svc>, services);
        QFETCH(QList<Svc>, inBouquets);
        QFETCH(QStringList, expected);
        const Lamedb database = MakeDatabase(transponders, services);
        QCOMPARE(Names(ChooseTransponders(&database, Astra, MakeBouquets(inBouquets))), expected);
    }

    // What the report shows of a choice comes from the database's transponder
    // and the bouquet's entry.
    void ChosenValues()
    {
        const Svc highV { 0x2EF4, 0x421, 1, "High V" };
        const Svc right { 2, 0x11, 1, "Right" };
        const Lamedb database
            = MakeDatabase(FourQuarters + QList<Tp> { { 0x11, 12054000, 3, LamedbSystem::DvbS2, 30000000 } },
                { highV, right });
        const TransponderChoice choice
            = ChooseTransponders(&database, 0x00C0ABCD, MakeBouquets({ right, highV }));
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

    void NoDatabase()
    {
        QCOMPARE(Names(ChooseTransponders(nullptr, Astra, MakeBouquets({ { 0x283D, 0x3FB, 1, "Low H" } }))),
            (QStringList { "-", "-", "-", "-" }));
    }
};

QTEST_GUILESS_MAIN(TestTransponderChoice)
#include "test_transponderchoice.moc"
