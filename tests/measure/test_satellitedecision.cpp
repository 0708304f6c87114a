/*
 * Checks how a satellite verdict is reached from the ids a receiver reports, and how the wanted
 * transport is read from the current service. Each Decide row parses the same small channel list,
 * then passes one wanted transport, the received ids, an optional pointer to that list, a lock
 * flag and an earlier failure reason to DecideSatellite, and compares kind, reason, named position
 * and the east turn. Wanted feeds a service reference and optional answer ids to WantedOf.
 * NoWantedPosition covers a wanted transport that has no position.
 */
#include "measure/satellitedecision.h"
#include "receiver/currentservice.h"
#include "receiver/lamedb.h"

#include <QTest>

using namespace vantora;

// QTest columns and QFETCH can only carry types registered with the meta-type system, so the three
// row types are declared here.
Q_DECLARE_METATYPE(vantora::ReceivedTransport)
Q_DECLARE_METATYPE(vantora::NotCheckedReason)
Q_DECLARE_METATYPE(vantora::SatelliteVerdictKind)

namespace {

// Positions are in tenths of a degree, as the receivedTenths column shows: the wanted position is
// 192, and the turn to it is measured from other positions.
constexpr OrbitalPosition Astra { 192 };
constexpr OrbitalPosition Neighbour { 235 };
constexpr OrbitalPosition West { -50 };

// The wanted satellite and its neighbour, and a stream id found on two
// satellites.
const char* const Channels = "eDVB services /4/\n"
                             "transponders\n"
                             "00c00000:03fb:0001\n"
                             "\ts 11361750:22000000:1:4:192:2:0\n"
                             "/\n"
                             "00eb0000:0c1c:0003\n"
                             "\ts 11856000:27500000:1:2:235:2:0:1:2:0:2\n"
                             "/\n"
                             "ffce0000:0010:0055\n"
                             "\ts 11000000:27500000:0:2:3550:2:0\n"
                             "/\n"
                             "00c00000:0500:0007\n"
                             "\ts 12000000:27500000:0:2:192:2:0\n"
                             "/\n"
                             "00eb0000:0500:0007\n"
                             "\ts 12000000:27500000:0:2:235:2:0\n"
                             "/\n"
                             "00c00000:0401:0001\n"
                             "\ts 12100000:27500000:0:2:192:2:0\n"
                             "/\n"
                             "end\n";

// Arguments follow the aggregate's field order: the PAT's transport stream id first, then the two
// table ids. Omitted ids stay empty, so Stream(1019) models a stream where only the PAT arrived.
ReceivedTransport Stream(std::optional<std::uint16_t> pat, std::optional<std::uint16_t> tsid = std::nullopt,
    std::optional<std::uint16_t> onid = std::nullopt)
{
    return ReceivedTransport { pat, tsid, onid };
}

} // namespace

class TestSatelliteDecision : public QObject
{
    Q_OBJECT

private slots:
    void Decide_data()
    {
        QTest::addColumn<ReceivedTransport>("received");
        QTest::addColumn<bool>("withList");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<NotCheckedReason>("failure");
        QTest::addColumn<SatelliteVerdictKind>("kind");
        QTest::addColumn<NotCheckedReason>("reason");
        // -9999 marks rows where the verdict names no received position; those rows also expect no
        // TurnEast, and their turnEast value is ignored.
        QTest::addColumn<int>("receivedTenths"); // -9999: none named
        QTest::addColumn<double>("turnEast");

        const auto none = NotCheckedReason::None;
        const auto right = SatelliteVerdictKind::Right;
        const auto wrong = SatelliteVerdictKind::Wrong;
        const auto unchecked = SatelliteVerdictKind::NotChecked;
        // The wanted transport is tsid 1019, onid 1. The list holds 0x03fb (that is 1019) with
        // onid 1 at 192, so equal ids on all three sources give Right.
        QTest::newRow("right: ids equal")
            << Stream(1019, 1019, 1) << true << true << none << right << none << -9999 << 0.0;
        // The PAT alone proves little: its id repeats across satellites.
        QTest::newRow("tsid alone, no onid arrived: not checked")
            << Stream(1019) << true << true << none << unchecked << NotCheckedReason::NoNetworkId << -9999
            << 0.0;
        // The list puts 0x0c1c with onid 3 at 235 only, so the dish is named there, and the turn
        // is (192 - 235) / 10 = -4.3, a negative turn east.
        QTest::newRow("wrong: neighbour named with the list")
            << Stream(0x0c1c, 0x0c1c, 3) << true << true << none << wrong << none << 235 << -4.3;
        QTest::newRow("wrong: without the list nothing named")
            << Stream(0x0c1c, 0x0c1c, 3) << false << true << none << wrong << none << -9999 << 0.0;
        // The list writes this transponder's position as 3550, yet the verdict names -50; turning
        // from -50 to 192 is (192 + 50) / 10 = 24.2 degrees east.
        QTest::newRow("wrong: west of the wanted, turn east")
            << Stream(0x0010, 0x0010, 0x55) << true << true << none << wrong << none << -50 << 24.2;
        QTest::newRow("wrong: same tsid, other network")
            << Stream(1019, 1019, 2) << true << true << none << wrong << none << -9999 << 0.0;
        QTest::newRow("tsid only, differs: not checked")
            << Stream(0x0c1c) << true << true << none << unchecked << NotCheckedReason::NoNetworkId << -9999
            << 0.0;
        // When the PAT and the table ids disagree, the table pair 0x0c1c/3 decides, which places
        // the dish on 235.
        QTest::newRow("wrong: tables disagree, PAT right")
            << Stream(1019, 0x0c1c, 3) << true << true << none << wrong << none << 235 << -4.3;
        // The pair is on the wanted satellite too: the evidence fits the right answer.
        QTest::newRow("ids on two satellites, the wanted among them: not checked")
            << Stream(0x0500, 0x0500, 7) << true << true << none << unchecked
            << NotCheckedReason::UnknownTransponder << -9999 << 0.0;
        // Cross-polar lock, a stale list, a recording holding the tuner: the
        // dish is right, the transponder another.
        QTest::newRow("right: list puts another transponder on the wanted satellite")
            << Stream(0x0401, 0x0401, 1) << true << true << none << right << none << -9999 << 0.0;
        // With onid 1 matching the wanted network but no list entry for 0x0999, the evidence
        // cannot rule the wanted satellite out, so nothing is decided.
        QTest::newRow("unknown pair of the wanted network: not checked")
            << Stream(0x0999, 0x0999, 1) << true << true << none << unchecked
            << NotCheckedReason::UnknownTransponder << -9999 << 0.0;
        QTest::newRow("another transponder of the wanted network, no list: not checked")
            << Stream(0x0401, 0x0401, 1) << false << true << none << unchecked
            << NotCheckedReason::UnknownTransponder << -9999 << 0.0;
        // A pair unknown to the list but from a network other than the wanted one is still Wrong,
        // though no position can be named.
        QTest::newRow("wrong: unknown pair of another network")
            << Stream(0x0999, 0x0999, 0x85) << true << true << none << wrong << none << -9999 << 0.0;
        QTest::newRow("no PAT within the limit") << Stream(std::nullopt, 1019, 1) << true << true << none
                                                 << unchecked << NotCheckedReason::NoPat << -9999 << 0.0;
        QTest::newRow("stream refused")
            << Stream(std::nullopt) << true << true << NotCheckedReason::StreamRefused << unchecked
            << NotCheckedReason::StreamRefused << -9999 << 0.0;
        // Right ids, but the look was taken back: never right.
        QTest::newRow("cancelled with right ids")
            << Stream(1019, 1019, 1) << true << true << NotCheckedReason::Cancelled << unchecked
            << NotCheckedReason::Cancelled << -9999 << 0.0;
        QTest::newRow("no lock, right ids") << Stream(1019, 1019, 1) << true << false << none << unchecked
                                            << NotCheckedReason::NoLock << -9999 << 0.0;
        // The lock flag is weighed before the failure argument: an unlocked tuner reports NoLock
        // even when a refusal was passed in.
        QTest::newRow("no lock wins over a refusal")
            << Stream(std::nullopt) << true << false << NotCheckedReason::StreamRefused << unchecked
            << NotCheckedReason::NoLock << -9999 << 0.0;
        QTest::newRow("streaming") << Stream(std::nullopt) << true << true << NotCheckedReason::Streaming
                                   << unchecked << NotCheckedReason::Streaming << -9999 << 0.0;
    }
    void Decide()
    {
        QFETCH(ReceivedTransport, received);
        QFETCH(bool, withList);
        QFETCH(bool, locked);
        QFETCH(NotCheckedReason, failure);
        QFETCH(SatelliteVerdictKind, kind);
        QFETCH(NotCheckedReason, reason);
        QFETCH(int, receivedTenths);
        QFETCH(double, turnEast);

        // The list is parsed anew for each row; rows with withList false pass a null pointer
        // instead, so the same ids can be judged with and without it.
        const std::optional<Lamedb> list = ParseLamedb(Channels);
        QVERIFY(list);
        // Position is optional in WantedTransport; NoWantedPosition passes none to reach the
        // NoService reason.
        const WantedTransport wanted { 1019, 1, Astra };
        const SatelliteVerdict verdict
            = DecideSatellite(wanted, received, withList ? &*list : nullptr, locked, failure);
        QCOMPARE(verdict.Kind, kind);
        QCOMPARE(verdict.Reason, reason);
        QCOMPARE(verdict.Wanted, std::optional<OrbitalPosition>(Astra));
        QCOMPARE(verdict.Stream, received);
        // OtherTransponder is expected only on a Right verdict whose PAT id differs from the
        // wanted 1019, as in the 0x0401 row.
        QCOMPARE(verdict.OtherTransponder,
            kind == SatelliteVerdictKind::Right && received.PatTransportStreamId != std::uint16_t(1019));
        if (receivedTenths == -9999) {
            QCOMPARE(verdict.Received, std::nullopt);
            QCOMPARE(verdict.TurnEast, std::nullopt);
        } else {
            QCOMPARE(verdict.Received, std::optional<OrbitalPosition>(OrbitalPosition { receivedTenths }));
            QVERIFY(verdict.TurnEast);
            // Comparing rounded tenths of a degree avoids testing floating-point turns for exact
            // equality.
            QCOMPARE(qRound(*verdict.TurnEast * 10), qRound(turnEast * 10));
        }
    }

    // What the current service wants: the answer's ids first, the
    // reference's where the answer has none; a service on no satellite
    // wants nothing.
    void Wanted_data()
    {
        QTest::addColumn<QString>("reference");
        // -1 leaves the optional id unset on the service, so WantedOf has to fall back to the ids
        // inside the reference.
        QTest::addColumn<int>("tsid"); // -1: none in the answer
        QTest::addColumn<int>("onid");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<int>("wantedTsid");
        QTest::addColumn<int>("wantedOnid");
        QTest::addColumn<int>("tenths");
        // The answer's ids are the same values as the reference's fields 3FB and 1, so this row
        // and the next expect the same transport by different routes.
        QTest::newRow("answer's ids")
            << "1:0:19:283D:3FB:1:C00000:0:0:0:" << 1019 << 1 << true << 1019 << 1 << 192;
        QTest::newRow("reference's ids")
            << "1:0:19:283D:3FB:1:C00000:0:0:0:" << -1 << -1 << true << 0x3FB << 1 << 192;
        // With no answer ids the reference supplies tsid 2 and onid 3, and its namespace field
        // yields a position west of zero, -300 tenths.
        QTest::newRow("west") << "1:0:1:1:2:3:CE40000:0:0:0:" << -1 << -1 << true << 2 << 3 << -300;
        // The last four columns are ignored where wanted is false, since the test returns after
        // checking has_value.
        QTest::newRow("cable") << "1:0:1:1:2:3:FFFF0000:0:0:0:" << 2 << 3 << false << 0 << 0 << 0;
        QTest::newRow("terrestrial") << "1:0:1:1:2:3:EEEE0000:0:0:0:" << 2 << 3 << false << 0 << 0 << 0;
        QTest::newRow("recording") << "1:0:0:0:0:0:0:0:0:0:/media/hdd/movie/x.ts" << -1 << -1 << false << 0
                                   << 0 << 0;
        QTest::newRow("web stream") << "4097:0:1:1:2:3:C00000:0:0:0:http%3a//x" << 2 << 3 << false << 0 << 0
                                    << 0;
        // A reference cut short before the namespace field yields no wanted transport even though
        // the answer carries ids.
        QTest::newRow("no namespace") << "1:0:19:283D:3FB" << 1019 << 1 << false << 0 << 0 << 0;
    }
    void Wanted()
    {
        QFETCH(QString, reference);
        QFETCH(int, tsid);
        QFETCH(int, onid);
        QFETCH(bool, wanted);
        QFETCH(int, wantedTsid);
        QFETCH(int, wantedOnid);
        QFETCH(int, tenths);
        CurrentService service;
        service.Reference = reference;
        // The unsigned casts only run for non-negative values, so the -1 sentinel never wraps
        // round to 65535.
        if (tsid >= 0)
            service.TransportStreamId = std::uint16_t(tsid);
        if (onid >= 0)
            service.OriginalNetworkId = std::uint16_t(onid);
        const std::optional<WantedTransport> result = WantedOf(service);
        QCOMPARE(result.has_value(), wanted);
        if (!wanted)
            return;
        QCOMPARE(int(result->TransportStreamId), wantedTsid);
        QCOMPARE(int(result->OriginalNetworkId), wantedOnid);
        QCOMPARE(result->Position, std::optional(OrbitalPosition { tenths }));
    }

    // A service whose reference names no satellite (cable, terrestrial) is
    // not checked, also when the ids match.
    void NoWantedPosition()
    {
        // Ids that match exactly and a locked tuner still give NotChecked, because without a
        // wanted position there is nothing to compare a dish against.
        const SatelliteVerdict verdict = DecideSatellite(WantedTransport { 1019, 1, std::nullopt },
            Stream(1019, 1019, 1), nullptr, true, NotCheckedReason::None);
        QCOMPARE(verdict.Kind, SatelliteVerdictKind::NotChecked);
        QCOMPARE(verdict.Reason, NotCheckedReason::NoService);
        Q_UNUSED(Neighbour);
        Q_UNUSED(West);
    }
};

QTEST_GUILESS_MAIN(TestSatelliteDecision)
#include "test_satellitedecision.moc"
