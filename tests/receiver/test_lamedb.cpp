/*
 * Checks ParseLamedb, which reads a receiver's channel list into a Lamedb of satellite
 * transponders and services. It accepts the version 4 form, with sections whose entries span
 * several lines, and the version 5 form, with one line per entry. Versions checks that both forms
 * give the same fields; WestAndCircular, Junk, Extras and LineEnds cover single cases and damaged
 * input, where a bad entry is skipped and the rest kept. NotAList covers inputs that give no list
 * at all, and Bounded the cap on transponders. Lookups go through FindTransponder by key and
 * PositionOf by transport stream and network id.
 */
#include "receiver/lamedb.h"

#include <QTest>

using namespace vantora;

namespace {

// Five transponder entries: the ffff0000 one has a c data line and the eeee0000 one a t line, so
// three count as satellite transponders. The text after the last end is not read as an entry.
const QByteArray Version4 = "eDVB services /4/\n"
                            "transponders\n"
                            "00c00000:03fb:0001\n"
                            "\ts 11493750:22000000:0:4:192:2:0\n"
                            "/\n"
                            "00eb0000:0c1c:0003\n"
                            "\ts 11856000:27500000:1:2:235:2:0:1:2:0:2\n"
                            "/\n"
                            "ffff0000:0001:0085\n"
                            "\tc 346000:6900000:0:5:0:0:0\n"
                            "/\n"
                            "eeee0000:0001:2114\n"
                            "\tt 482000000:0:0:0:0:0:0:0:0:0\n"
                            "/\n"
                            "00c00000:0441:0001\n"
                            "\ts 12603500:22000000:3:4:-300:2:0\n"
                            "/\n"
                            "end\n"
                            "services\n"
                            "283d:00c00000:03fb:0001:25:0\n"
                            "Das Erste HD\n"
                            "p:ARD,c:000065,c:010066,f:40\n"
                            "0001:00eb0000:0c1c:0003:1:0\n"
                            "Nachbar TV\n"
                            "p:\n"
                            "end\n"
                            "Have a lot of bugs!\n";

// The same entries, one line each. The second name holds a comma inside its quotes, which must not
// end the field. Of three transponders, one is cable, which leaves two.
const QByteArray Version5
    = "eDVB services /5/\n"
      "# Transponders: t:dvb_namespace:transport_stream_id:original_network_id,FEPARMS\n"
      "t:00c00000:03fb:0001,s:11493750:22000000:0:4:192:2:0\n"
      "t:00eb0000:0c1c:0003,s:11856000:27500000:1:2:235:2:0:1:2:0:2\n"
      "t:ffff0000:0001:0085,c:346000:6900000:0:5:0:0:0\n"
      "s:283d:00c00000:03fb:0001:25:0,\"Das Erste HD\",p:ARD,c:000065,f:40\n"
      "s:0001:00eb0000:0c1c:0003:1:0,\"Nachbar, TV\"\n";

} // namespace

class TestLamedb : public QObject
{
    Q_OBJECT

private slots:
    // Both versions give the same list.
    void Versions_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("transponders");
        QTest::addColumn<QString>("secondName");
        QTest::newRow("4") << Version4 << 4 << 3 << "Nachbar TV";
        // CR LF line ends must read like LF ones.
        QTest::newRow("4, CR LF") << QByteArray(Version4).replace("\n", "\r\n") << 4 << 3 << "Nachbar TV";
        QTest::newRow("5") << Version5 << 5 << 2 << "Nachbar, TV";
    }
    void Versions()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, version);
        QFETCH(int, transponders);
        QFETCH(QString, secondName);
        const std::optional<Lamedb> db = ParseLamedb(text);
        QVERIFY(db);
        QCOMPARE(db->Version, version);
        QCOMPARE(db->Transponders.size(), transponders);

        const LamedbTransponder* astra = db->FindTransponder({ 0x00C00000, 0x03FB, 0x0001 });
        QVERIFY(astra);
        QCOMPARE(astra->FrequencyKHz, 11493750u);
        QCOMPARE(astra->SymbolRate, 22000000u);
        QCOMPARE(astra->Polarisation, LamedbPolarisation::Horizontal);
        QCOMPARE(astra->Fec, LamedbCodeRate::R5_6);
        QCOMPARE(astra->Position, OrbitalPosition { 192 });
        QCOMPARE(astra->System, LamedbSystem::DvbS);

        // The four fields after the seventh, 1:2:0:2, are system, modulation, rolloff and pilot.
        // Polarisation 1 is vertical, and code rate 2 is two thirds.
        const LamedbTransponder* neighbour = db->FindTransponder({ 0x00EB0000, 0x0C1C, 0x0003 });
        QVERIFY(neighbour);
        QCOMPARE(neighbour->Polarisation, LamedbPolarisation::Vertical);
        QCOMPARE(neighbour->Fec, LamedbCodeRate::R2_3);
        QCOMPARE(neighbour->System, LamedbSystem::DvbS2);
        QCOMPARE(neighbour->Modulation, LamedbModulation::Psk8);
        QCOMPARE(neighbour->Rolloff, 0);
        QCOMPARE(neighbour->Pilot, 2);
        // Cable and terrestrial transponders are no satellites.
        QVERIFY(!db->FindTransponder({ 0xFFFF0000, 0x0001, 0x0085 }));

        QCOMPARE(db->Services.size(), 2);
        const LamedbService& first = db->Services.at(0);
        QCOMPARE(first.ServiceId, 0x283D);
        // A service line names its transponder by namespace, tsid and onid, after the service id
        // 283d; the 25 that follows is the service type.
        QCOMPARE(first.Transponder, (TransponderKey { 0x00C00000, 0x03FB, 0x0001 }));
        QCOMPARE(first.ServiceType, 25);
        QCOMPARE(first.Name, QStringLiteral("Das Erste HD"));
        QCOMPARE(first.Provider, QStringLiteral("ARD"));
        QCOMPARE(db->Services.at(1).Name, secondName);

        // PositionOf matches by tsid and onid alone: 0c1c with 0003 finds position 235, while 0c1c
        // with 0001 matches no transponder.
        QCOMPARE(db->PositionOf(0x0C1C, 0x0003), std::optional(OrbitalPosition { 235 }));
        QCOMPARE(db->PositionOf(0x0C1C, 0x0001), std::nullopt);
    }

    // West positions, circular polarisation.
    void WestAndCircular()
    {
        const std::optional<Lamedb> db = ParseLamedb(Version4);
        QVERIFY(db);
        const LamedbTransponder* west = db->FindTransponder({ 0x00C00000, 0x0441, 0x0001 });
        QVERIFY(west);
        // The negative position -300 is read as is, and polarisation 3 is circular right.
        QCOMPARE(west->Position, OrbitalPosition { -300 });
        QCOMPARE(west->Polarisation, LamedbPolarisation::CircularRight);
    }

    // Junk costs only the entry it hits; the rest is read.
    void Junk_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("transponders");
        QTest::addColumn<int>("services");
        // Each row puts broken entries before or among the good transponder, and expects exactly
        // that one, with its service.
        const QByteArray head = "eDVB services /4/\ntransponders\n";
        const QByteArray good = "00c00000:03fb:0001\n\ts 11493750:22000000:0:4:192:2:0\n/\n";
        const QByteArray services = "services\n283d:00c00000:03fb:0001:25:0\nDas Erste HD\np:ARD\nend\n";
        QTest::newRow("clean") << head + good + "end\n" + services << 1 << 1;
        // A key that is not hexadecimal drops its entry, data line and all, but not the whole
        // section.
        QTest::newRow("non-hex key") << head + "zzzzzzzz:03fb:0001\n\ts 11493750:22000000:0:4:192:2:0\n/\n"
                + good + "end\n"
                + services << 1 << 1;
        QTest::newRow("values missing")
            << head + "00c00000:0001:0001\n\ts 11493750:22000000\n/\n" + good + "end\n" + services << 1 << 1;
        // The frequency does not fit 32 bits, polarisation 9 is unknown and position 9999 is
        // rejected; each costs only its own entry.
        QTest::newRow("absurd numbers") << head
                + "00c00000:0001:0001\n\ts 99999999999999:22000000:0:4:192:2:0\n/\n"
                  "00c00000:0002:0001\n\ts 11493750:22000000:9:4:192:2:0\n/\n"
                  "00c00000:0003:0001\n\ts 11493750:22000000:0:4:9999:2:0\n/\n"
                + good + "end\n"
                + services << 1 << 1;
        QTest::newRow("data line without key")
            << head + "\ts 11493750:22000000:0:4:192:2:0\n/\n" + good + "end\n" + services << 1 << 1;
        // The explicit length 11 keeps the NUL byte in the data. mid(9) drops the services header,
        // since the garbage line already follows one.
        QTest::newRow("binary garbage") << head + QByteArray("\x00\xff\x47garbage\n", 11) + good + "end\n"
                + "services\n\x01\x02\n"
                + services.mid(9) << 1 << 1;
        // A 1 MiB line of x between the header and the good entry.
        QTest::newRow("huge line") << head + QByteArray(1 << 20, 'x') + "\n" + good + "end\n" + services << 1
                                   << 1;
        // The file ends before the flags line, and the service is still kept.
        QTest::newRow("service without flags line at the end")
            << head + good + "end\nservices\n283d:00c00000:03fb:0001:25:0\nDas Erste HD\nend\n"
            << 1 << 1;
        // A header with no sections is an empty list, not a failure.
        QTest::newRow("no sections") << QByteArray("eDVB services /4/\nhello\n") << 0 << 0;
    }
    void Junk()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, transponders);
        QFETCH(int, services);
        const std::optional<Lamedb> db = ParseLamedb(text);
        QVERIFY(db);
        QCOMPARE(db->Transponders.size(), transponders);
        QCOMPARE(db->Services.size(), services);
        // The name is checked so that a junk line read as a service would show up.
        if (services > 0)
            QCOMPARE(db->Services.front().Name, QStringLiteral("Das Erste HD"));
    }

    // Multistream and T2-MI transponders as the receiver writes them:
    // version 5 after commas, version 4 as further fields after the pilot.
    // The transponder stays whatever its extras hold; -1 is none.
    void Extras_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("stream");
        QTest::addColumn<int>("plsCode");
        QTest::addColumn<int>("plsMode");
        QTest::addColumn<int>("plp");
        QTest::addColumn<int>("t2miPid");
        // The same DVB-S2 transponder in both versions; the rows append only the extras. In
        // version 5 the extras follow as comma-separated groups, MIS/PLS:stream:code:mode and
        // T2MI:plp:pid.
        const QByteArray v5
            = "eDVB services /5/\nt:00c00000:0001:0001,s:11012000:30000000:1:2:192:2:0:1:2:0:2";
        // In version 4 the extras follow the pilot as stream, PLS code and PLS mode, then T2-MI
        // PLP and PID.
        const QByteArray v4 = "eDVB services /4/\ntransponders\n00c00000:0001:0001\n\ts "
                              "11012000:30000000:1:2:192:2:0:1:2:0:2";
        const QByteArray v4End = "\n/\nend\n";
        QTest::newRow("5, MIS/PLS") << v5 + ",MIS/PLS:1:0:1\n" << 1 << 0 << 1 << -1 << -1;
        QTest::newRow("5, T2MI") << v5 + ",T2MI:0:4096\n" << -1 << -1 << -1 << 0 << 4096;
        QTest::newRow("5, both, CR LF") << v5 + ",MIS/PLS:171:262143:2,T2MI:3:8191\r\n"
                                        << 171 << 262143 << 2 << 3 << 8191;
        // Stream -1 means no filter, and code and mode are dropped with it.
        QTest::newRow("5, no stream filter") << v5 + ",MIS/PLS:-1:0:1\n" << -1 << -1 << -1 << -1 << -1;
        // An unknown group is skipped, and the groups after it are still read.
        QTest::newRow("5, unknown extra") << v5 + ",XYZ:1:2,T2MI:1:4096\n" << -1 << -1 << -1 << 1 << 4096;
        // Every group here is broken: a letter for the stream, PLP 9999, and a MIS/PLS with no
        // values. None of them leaves a value.
        QTest::newRow("5, garbled extras") << v5 + ",MIS/PLS:x:0:1,T2MI:9999:4096,MIS/PLS\n"
                                           << -1 << -1 << -1 << -1 << -1;
        // The stream overflows, so the whole MIS/PLS group is gone. In T2MI, PLP 0 is kept while
        // only the PID 99999 is dropped.
        QTest::newRow("5, hostile extras") << v5 + ",MIS/PLS:99999999999:-5:7,T2MI:0:99999\n"
                                           << -1 << -1 << -1 << 0 << -1;
        QTest::newRow("5, no newline at the end") << v5 + ",T2MI:0:4096" << -1 << -1 << -1 << 0 << 4096;
        QTest::newRow("4, MIS/PLS") << v4 + ":1:262143:2" + v4End << 1 << 262143 << 2 << -1 << -1;
        // Stream -1 voids the three stream fields but not the T2-MI pair after them.
        QTest::newRow("4, T2MI after no stream filter")
            << v4 + ":-1:0:1:0:4096" + v4End << -1 << -1 << -1 << 0 << 4096;
        QTest::newRow("4, both") << v4 + ":5:0:1:2:4097" + v4End << 5 << 0 << 1 << 2 << 4097;
        // Two of the three stream fields are not enough for any of them.
        QTest::newRow("4, incomplete extras") << v4 + ":5:0" + v4End << -1 << -1 << -1 << -1 << -1;
        QTest::newRow("4, plain") << v4 + v4End << -1 << -1 << -1 << -1 << -1;
    }
    void Extras()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, stream);
        QFETCH(int, plsCode);
        QFETCH(int, plsMode);
        QFETCH(int, plp);
        QFETCH(int, t2miPid);
        const std::optional<Lamedb> db = ParseLamedb(text);
        QVERIFY(db);
        QCOMPARE(db->Transponders.size(), 1);
        const LamedbTransponder& t = db->Transponders.front();
        // The extras must leave the base fields of the data line as they are.
        QCOMPARE(t.FrequencyKHz, 11012000u);
        QCOMPARE(t.Polarisation, LamedbPolarisation::Vertical);
        QCOMPARE(t.System, LamedbSystem::DvbS2);
        QCOMPARE(t.Modulation, LamedbModulation::Psk8);
        QCOMPARE(t.Pilot, 2);
        const auto value = [](const std::optional<int>& v) { return v.value_or(-1); };
        QCOMPARE(value(t.InputStreamId), stream);
        QCOMPARE(value(t.PlsCode), plsCode);
        QCOMPARE(value(t.PlsMode), plsMode);
        QCOMPARE(value(t.T2miPlpId), plp);
        QCOMPARE(value(t.T2miPid), t2miPid);
    }

    // Where lines end decides nothing but the entries: a last line without
    // its newline, a service whose flags line is cut off, long runs of
    // empty lines between entries.
    void LineEnds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("provider");
        const QByteArray head
            = "eDVB services /4/\ntransponders\n00c00000:03fb:0001\n\ts "
              "11493750:22000000:0:4:192:2:0\n/\nend\nservices\n283d:00c00000:03fb:0001:25:0\n";
        // Without a newline, the last line is still read.
        QTest::newRow("flags line last, no newline") << head + "Das Erste HD\np:ARD"
                                                     << "Das Erste HD"
                                                     << "ARD";
        // A name with no flags line after it gives an empty provider.
        QTest::newRow("name last, no newline") << head + "Das Erste HD"
                                               << "Das Erste HD"
                                               << "";
        QTest::newRow("name last, newline") << head + "Das Erste HD\n"
                                            << "Das Erste HD"
                                            << "";
        // head.mid(18) drops the 18-byte header line, so 100000 empty lines come between the
        // header and the transponders, and as many follow the flags line.
        QTest::newRow("empty lines around") << QByteArray("eDVB services /4/\n") + QByteArray(100000, '\n')
                + head.mid(18) + "Das Erste HD\r\np:ARD\r\n" + QByteArray(100000, '\n')
                                            << "Das Erste HD"
                                            << "ARD";
        QTest::newRow("version 5, no newline")
            << QByteArray("eDVB services /5/\nt:00c00000:03fb:0001,s:11493750:22000000:0:4:192:2:0\n"
                          "s:283d:00c00000:03fb:0001:25:0,\"Das Erste HD\",p:ARD")
            << "Das Erste HD"
            << "ARD";
    }
    void LineEnds()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, name);
        QFETCH(QString, provider);
        const std::optional<Lamedb> db = ParseLamedb(text);
        QVERIFY(db);
        QCOMPARE(db->Transponders.size(), 1);
        QCOMPARE(db->Services.size(), 1);
        QCOMPARE(db->Services.front().Name, name);
        QCOMPARE(db->Services.front().Provider, provider);
    }

    void NotAList_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("error page") << QByteArray("<html>404 Not Found</html>");
        // Version 9 is not known, so there is no list, even with a valid section.
        QTest::newRow("unknown version") << QByteArray("eDVB services /9/\ntransponders\nend\n");
        // The header must be the first line; a single empty line before it is enough to refuse.
        QTest::newRow("header later") << QByteArray("\neDVB services /4/\n");
    }
    void NotAList()
    {
        QFETCH(QByteArray, text);
        QCOMPARE(ParseLamedb(text), std::nullopt);
    }

    // A list longer than any real one stops growing at its bound.
    void Bounded()
    {
        QByteArray text = "eDVB services /5/\n";
        const QByteArray line = "t:00c00000:03fb:0001,s:11493750:22000000:0:4:192:2:0\n";
        // Reserving once avoids growing the buffer on each of the many appends.
        text.reserve(line.size() * (MaxLamedbTransponders + 10));
        for (qsizetype i = 0; i < MaxLamedbTransponders + 10; ++i)
            text += line;
        const std::optional<Lamedb> db = ParseLamedb(text);
        QVERIFY(db);
        // The parse still succeeds; all lines share one key, yet each counts until the cap, and
        // the rest are dropped.
        QCOMPARE(db->Transponders.size(), MaxLamedbTransponders);
    }
};

QTEST_GUILESS_MAIN(TestLamedb)
#include "test_lamedb.moc"
