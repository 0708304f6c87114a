#include "measure/tsidentityreader.h"

#include <cstdint>

// libdvbpsi's headers rely on the integer types and on each other being
// included first, in this order.
// clang-format off
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/psi.h>
#include <dvbpsi/descriptor.h>
#include <dvbpsi/demux.h>
// clang-format on
#include <dvbpsi/eit.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/sdt.h>

namespace vantora {

namespace {

constexpr std::uint8_t SyncByte = 0x47;
constexpr std::uint16_t PatPid = 0x0000;
constexpr std::uint16_t SdtPid = 0x0011;
constexpr std::uint16_t EitPid = 0x0012;
constexpr std::uint8_t SdtActual = 0x42;
constexpr std::uint8_t EitActualPresentFollowing = 0x4E;

void IgnoreMessage(dvbpsi_t*, const dvbpsi_msg_level_t, const char*)
{ }

} // namespace

// The three library handles, one per PID, each with its decoder attached.
struct TsIdentityReader::Decoders
{
    explicit Decoders(TsIdentityReader& reader)
        : Reader(reader)
    {
        Pat = dvbpsi_new(&IgnoreMessage, DVBPSI_MSG_NONE);
        Sdt = dvbpsi_new(&IgnoreMessage, DVBPSI_MSG_NONE);
        Eit = dvbpsi_new(&IgnoreMessage, DVBPSI_MSG_NONE);
        PatAttached = Pat && dvbpsi_pat_attach(Pat, &OnPat, this);
        SdtAttached = Sdt && dvbpsi_AttachDemux(Sdt, &OnNewSubtable, this);
        EitAttached = Eit && dvbpsi_AttachDemux(Eit, &OnNewSubtable, this);
    }
    ~Decoders()
    {
        if (PatAttached)
            dvbpsi_pat_detach(Pat);
        // Detaching the demultiplexer detaches its table decoders too.
        if (SdtAttached)
            dvbpsi_DetachDemux(Sdt);
        if (EitAttached)
            dvbpsi_DetachDemux(Eit);
        for (dvbpsi_t* handle : { Pat, Sdt, Eit }) {
            if (handle)
                dvbpsi_delete(handle);
        }
    }
    Decoders(const Decoders&) = delete;
    Decoders& operator=(const Decoders&) = delete;

    static void OnPat(void* self, dvbpsi_pat_t* pat)
    {
        auto* decoders = static_cast<Decoders*>(self);
        if (pat->b_current_next)
            decoders->Reader.m_received.PatTransportStreamId = pat->i_ts_id;
        dvbpsi_pat_delete(pat);
    }
    static void OnSdt(void* self, dvbpsi_sdt_t* sdt)
    {
        auto* decoders = static_cast<Decoders*>(self);
        ReceivedTransport& received = decoders->Reader.m_received;
        // The event table's ids win: it is the table every receiver streams.
        if (sdt->i_table_id == SdtActual && sdt->b_current_next && !decoders->EitSeen) {
            received.TransportStreamId = sdt->i_extension;
            received.OriginalNetworkId = sdt->i_network_id;
        }
        dvbpsi_sdt_delete(sdt);
    }
    static void OnEit(void* self, dvbpsi_eit_t* eit)
    {
        auto* decoders = static_cast<Decoders*>(self);
        ReceivedTransport& received = decoders->Reader.m_received;
        if (eit->i_table_id == EitActualPresentFollowing && eit->b_current_next) {
            received.TransportStreamId = eit->i_ts_id;
            received.OriginalNetworkId = eit->i_network_id;
            decoders->EitSeen = true;
        }
        dvbpsi_eit_delete(eit);
    }
    static void OnNewSubtable(dvbpsi_t* handle, uint8_t tableId, uint16_t extension, void* self)
    {
        auto* decoders = static_cast<Decoders*>(self);
        if (decoders->Subtables >= MaxSubtables)
            return;
        bool attached = false;
        if (handle == decoders->Sdt && tableId == SdtActual)
            attached = dvbpsi_sdt_attach(handle, tableId, extension, &OnSdt, self);
        else if (handle == decoders->Eit && tableId == EitActualPresentFollowing)
            attached = dvbpsi_eit_attach(handle, tableId, extension, &OnEit, self);
        if (attached)
            ++decoders->Subtables;
    }

    TsIdentityReader& Reader;
    dvbpsi_t* Pat = nullptr;
    dvbpsi_t* Sdt = nullptr;
    dvbpsi_t* Eit = nullptr;
    bool PatAttached = false;
    bool SdtAttached = false;
    bool EitAttached = false;
    bool EitSeen = false;
    int Subtables = 0;
};

TsIdentityReader::TsIdentityReader()
    : m_decoders(std::make_unique<Decoders>(*this))
{ }

TsIdentityReader::~TsIdentityReader() = default;

bool TsIdentityReader::Enough() const
{
    return m_received.PatTransportStreamId && m_received.OriginalNetworkId;
}

void TsIdentityReader::Feed(QByteArrayView bytes)
{
    m_pending.append(bytes.data(), bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(m_pending.constData());
    const qsizetype size = m_pending.size();
    qsizetype at = 0;
    while (size - at >= PacketSize) {
        if (data[at] != SyncByte) {
            m_synced = false;
            ++at;
            continue;
        }
        if (!m_synced) {
            // A 0x47 inside other bytes is no packet start unless the next
            // packet starts where it should.
            if (size - at <= PacketSize)
                break;
            if (data[at + PacketSize] != SyncByte) {
                ++at;
                continue;
            }
            m_synced = true;
        }
        Push(data + at);
        at += PacketSize;
    }
    m_pending.remove(0, at);
}

void TsIdentityReader::Push(const unsigned char* packet)
{
    ++m_packets;
    // A packet the tuner marked as damaged carries nothing to trust.
    if (packet[1] & 0x80)
        return;
    const std::uint16_t pid = std::uint16_t(((packet[1] & 0x1F) << 8) | packet[2]);
    dvbpsi_t* handle = nullptr;
    if (pid == PatPid && m_decoders->PatAttached)
        handle = m_decoders->Pat;
    else if (pid == SdtPid && m_decoders->SdtAttached)
        handle = m_decoders->Sdt;
    else if (pid == EitPid && m_decoders->EitAttached)
        handle = m_decoders->Eit;
    if (handle)
        dvbpsi_packet_push(handle, const_cast<uint8_t*>(packet));
}

} // namespace vantora
