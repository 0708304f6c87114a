#pragma once

#include "measure/satelliteverdict.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace vantora {

// Reads a transport stream's identity from its tables, decoded by libdvbpsi:
// the programme association table (PID 0), and the service description
// table (PID 0x11, table 0x42 only) and the event information present/
// following table of the stream itself (PID 0x12, table 0x4E only). The
// library checks each section's CRC; a damaged one counts as never sent.
//
// Takes the bytes in any chunking: it finds the 188-byte packets by their
// sync byte (0x47, and the next packet's where it needs to resynchronise)
// and keeps a packet split between two calls. Holds the library's decoders
// for its lifetime; not shared between threads.
class TsIdentityReader
{
public:
    TsIdentityReader();
    ~TsIdentityReader();
    TsIdentityReader(const TsIdentityReader&) = delete;
    TsIdentityReader& operator=(const TsIdentityReader&) = delete;

    static constexpr qsizetype PacketSize = 188;
    // Different tables (services) of PID 0x11 or 0x12 followed at once; a
    // real stream has a few dozen, a hostile one could make the decoders
    // grow without end.
    static constexpr int MaxSubtables = 64;

    void Feed(QByteArrayView bytes);
    // The programme association table arrived, and the event or service
    // table with the network id.
    bool Enough() const;
    const ReceivedTransport& Received() const { return m_received; }
    qsizetype Packets() const { return m_packets; }

private:
    struct Decoders;
    void Push(const unsigned char* packet);

    std::unique_ptr<Decoders> m_decoders;
    ReceivedTransport m_received;
    QByteArray m_pending; // bytes not yet taken as a packet
    bool m_synced = false;
    qsizetype m_packets = 0;
};

} // namespace vantora
