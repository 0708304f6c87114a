#include "measure/tsidentityreader.h"
#include "tests/common/tsbuilder.h"

#include <QRandomGenerator>
#include <QTest>

using namespace vantora;
using vantora::testing::TsBuilder;

namespace {

constexpr std::uint16_t Tsid = 1019;
constexpr std::uint16_t Onid = 1;

// A stream as a receiver sends one: stuffing, then the tables, then more
// stuffing.
QByteArray Stream(TsBuilder& ts, bool eit, bool sdt, bool leadingStuffing = true)
{
    QByteArray stream = leadingStuffing ? TsBuilder::Null() + TsBuilder::Null() : QByteArray();
    stream += ts.Pat(Tsid);
    stream += TsBuilder::Null();
    if (sdt)
        stream += ts.Sdt(Tsid, Onid);
    if (eit) {
        stream += ts.EitPresentFollowing(Tsid, Onid);
        stream += ts.EitPresentFollowing(Tsid, Onid);
    }
    stream += TsBuilder::Null();
    return stream;
}

// The PAT, then an event table of another kind, twice so that libdvbpsi
// would pass it on.
QByteArray Twice(TsBuilder& ts, std::uint8_t tableId)
{
    QByteArray stream = ts.Pat(Tsid);
    stream += ts.Eit(tableId, 2000, 2);
    stream += ts.Eit(tableId, 2000, 2);
    return stream;
}

} // namespace

class TestTsIdentityReader : public QObject
{
    Q_OBJECT

private slots:
    // However the bytes are cut, the same tables come out.
    void Chunking_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("leadingGarbage");
        QTest::newRow("whole") << 0 << 0;
        QTest::newRow("one byte at a time") << 1 << 0;
        QTest::newRow("187") << 187 << 0;
        QTest::newRow("189") << 189 << 0;
        QTest::newRow("1000") << 1000 << 0;
        QTest::newRow("garbage before, 7 at a time") << 7 << 301;
        QTest::newRow("garbage holding sync bytes") << 64 << -1;
    }
    void Chunking()
    {
        QFETCH(int, chunk);
        QFETCH(int, leadingGarbage);
        TsBuilder ts;
        QByteArray garbage;
        if (leadingGarbage > 0)
            garbage = QByteArray(leadingGarbage, char(0x12));
        else if (leadingGarbage < 0)
            // A 0x47 100 bytes before the table: a reader that trusts one
            // sync byte takes it for a packet and swallows the table's start.
            garbage = char(0x47) + QByteArray(99, char(0x33));
        const QByteArray stream = garbage + Stream(ts, true, false, leadingGarbage >= 0);
        TsIdentityReader reader;
        const int step = chunk == 0 ? int(stream.size()) : chunk;
        for (qsizetype at = 0; at < stream.size(); at += step)
            reader.Feed(QByteArrayView(stream).sliced(at, std::min<qsizetype>(step, stream.size() - at)));
        QCOMPARE(reader.Received().PatTransportStreamId, std::optional<std::uint16_t>(Tsid));
        QCOMPARE(reader.Received().TransportStreamId, std::optional<std::uint16_t>(Tsid));
        QCOMPARE(reader.Received().OriginalNetworkId, std::optional<std::uint16_t>(Onid));
        QVERIFY(reader.Enough());
    }

    // Which tables make it enough, and which are not the stream's own.
    void Tables_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("pat");
        QTest::addColumn<bool>("onid");
        QTest::addColumn<bool>("enough");
        TsBuilder ts;
        QTest::newRow("PAT and EIT") << Stream(ts, true, false) << true << true << true;
        QTest::newRow("PAT and SDT") << Stream(ts, false, true) << true << true << true;
        QTest::newRow("PAT only") << Stream(ts, false, false) << true << false << false;
        QByteArray eitOnly = ts.EitPresentFollowing(Tsid, Onid);
        eitOnly += ts.EitPresentFollowing(Tsid, Onid);
        QTest::newRow("EIT without PAT") << eitOnly << false << true << false;
        // Another stream's present/following, a schedule, another stream's
        // service table: none is this stream's identity.
        QTest::newRow("EIT of another stream (0x4F)") << Twice(ts, 0x4F) << true << false << false;
        QTest::newRow("EIT schedule (0x50)") << Twice(ts, 0x50) << true << false << false;
        QTest::newRow("SDT other (0x46)") << ts.Pat(Tsid) + ts.Sdt(2000, 2, 0x46) << true << false << false;
        QTest::newRow("stuffing only") << TsBuilder::Null().repeated(50) << false << false << false;
    }
    void Tables()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, pat);
        QFETCH(bool, onid);
        QFETCH(bool, enough);
        TsIdentityReader reader;
        reader.Feed(stream);
        QCOMPARE(reader.Received().PatTransportStreamId.has_value(), pat);
        QCOMPARE(reader.Received().OriginalNetworkId.has_value(), onid);
        QCOMPARE(reader.Enough(), enough);
    }

    // A damaged table is never counted: the CRC, the transport error flag.
    void Damage_data()
    {
        QTest::addColumn<int>("byte"); // offset into the PAT packet
        QTest::addColumn<int>("mask");
        QTest::newRow("transport stream id bit") << 5 + 3 << 0x01;
        QTest::newRow("CRC byte") << 5 + 15 << 0x80;
        QTest::newRow("transport error indicator") << 1 << 0x80;
    }
    void Damage()
    {
        QFETCH(int, byte);
        QFETCH(int, mask);
        TsBuilder ts;
        QByteArray pat = ts.Pat(Tsid);
        pat[byte] = char(pat[byte] ^ mask);
        TsIdentityReader reader;
        reader.Feed(pat + TsBuilder::Null());
        QCOMPARE(reader.Received().PatTransportStreamId, std::nullopt);
        // The next good table is read.
        reader.Feed(ts.Pat(Tsid) + TsBuilder::Null());
        QCOMPARE(reader.Received().PatTransportStreamId, std::optional<std::uint16_t>(Tsid));
    }

    // Random bytes cost bounded memory and find nothing.
    void Noise()
    {
        QRandomGenerator random(42);
        TsIdentityReader reader;
        QByteArray noise(1 << 20, Qt::Uninitialized);
        for (char& c : noise)
            c = char(random.bounded(256));
        reader.Feed(noise);
        QVERIFY(!reader.Enough());
    }
};

QTEST_GUILESS_MAIN(TestTsIdentityReader)
#include "test_tsidentityreader.moc"
