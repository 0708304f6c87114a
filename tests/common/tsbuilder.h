#pragma once

// Transport stream packets made for tests: the sections come from libdvbpsi's
// own table generators (with their CRC), the packets are cut here.

#include <QByteArray>

#include <cstdint>

// clang-format off
#include <dvbpsi/dvbpsi.h>
#include <dvbpsi/psi.h>
#include <dvbpsi/descriptor.h>
#include <dvbpsi/eit.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/sdt.h>
// clang-format on

namespace vantora::testing {

class TsBuilder
{
public:
    TsBuilder()
        : m_handle(dvbpsi_new(nullptr, DVBPSI_MSG_NONE))
    { }
    ~TsBuilder() { dvbpsi_delete(m_handle); }
    TsBuilder(const TsBuilder&) = delete;
    TsBuilder& operator=(const TsBuilder&) = delete;

    QByteArray Pat(std::uint16_t tsid, std::uint8_t version = 0)
    {
        dvbpsi_pat_t* pat = dvbpsi_pat_new(tsid, version, true);
        dvbpsi_pat_program_add(pat, 0x283D, 0x0100);
        dvbpsi_psi_section_t* sections = dvbpsi_pat_sections_generate(m_handle, pat, 253);
        dvbpsi_pat_delete(pat);
        return Packets(0x0000, sections);
    }

    // The present/following table of the stream itself (0x4E), both sections.
    // libdvbpsi passes an event table on once its last section came twice,
    // as it does in a real stream: send it twice.
    QByteArray EitPresentFollowing(std::uint16_t tsid, std::uint16_t onid, std::uint16_t sid = 0x283D)
    {
        QByteArray packets;
        for (std::uint8_t section = 0; section < 2; ++section) {
            dvbpsi_eit_t* eit = dvbpsi_eit_new(0x4E, sid, 0, true, tsid, onid, 1, 0x4E);
            dvbpsi_psi_section_t* generated = dvbpsi_eit_sections_generate(m_handle, eit, 0x4E);
            dvbpsi_eit_delete(eit);
            for (dvbpsi_psi_section_t* s = generated; s; s = s->p_next) {
                s->i_number = section;
                s->i_last_number = 1;
                s->p_data[6] = section;
                s->p_data[7] = 1;
                Recrc(s);
            }
            packets += Packets(0x0012, generated);
        }
        return packets;
    }

    QByteArray Eit(std::uint8_t tableId, std::uint16_t tsid, std::uint16_t onid, std::uint16_t sid = 0x283D)
    {
        dvbpsi_eit_t* eit = dvbpsi_eit_new(tableId, sid, 0, true, tsid, onid, 0, tableId);
        dvbpsi_psi_section_t* generated = dvbpsi_eit_sections_generate(m_handle, eit, tableId);
        dvbpsi_eit_delete(eit);
        return Packets(0x0012, generated);
    }

    QByteArray Sdt(std::uint16_t tsid, std::uint16_t onid, std::uint8_t tableId = 0x42)
    {
        dvbpsi_sdt_t* sdt = dvbpsi_sdt_new(tableId, tsid, 0, true, onid);
        dvbpsi_sdt_service_add(sdt, 0x283D, false, false, 4, false);
        dvbpsi_psi_section_t* sections = dvbpsi_sdt_sections_generate(m_handle, sdt);
        dvbpsi_sdt_delete(sdt);
        // The generator writes 0x42 whatever the table says.
        for (dvbpsi_psi_section_t* s = sections; s; s = s->p_next) {
            s->i_table_id = tableId;
            s->p_data[0] = tableId;
            Recrc(s);
        }
        return Packets(0x0011, sections);
    }

    // A packet of stuffing (PID 0x1FFF).
    static QByteArray Null()
    {
        QByteArray packet(188, char(0xFF));
        packet[0] = char(0x47);
        packet[1] = char(0x1F);
        packet[2] = char(0xFF);
        packet[3] = char(0x10);
        return packet;
    }

private:
    static std::uint32_t Crc32(const std::uint8_t* data, int size)
    {
        std::uint32_t crc = 0xFFFFFFFF;
        for (int i = 0; i < size; ++i) {
            crc ^= std::uint32_t(data[i]) << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
        }
        return crc;
    }
    static void Recrc(dvbpsi_psi_section_t* section)
    {
        const int size = 3 + section->i_length;
        const std::uint32_t crc = Crc32(section->p_data, size - 4);
        for (int i = 0; i < 4; ++i)
            section->p_data[size - 4 + i] = std::uint8_t(crc >> (24 - 8 * i));
    }

    // Each section from a packet of its own, pointer field 0, stuffed with
    // 0xFF; the continuity counter runs per PID.
    QByteArray Packets(std::uint16_t pid, dvbpsi_psi_section_t* sections)
    {
        QByteArray out;
        std::uint8_t& counter = m_counter[pid & 0x1F];
        for (dvbpsi_psi_section_t* s = sections; s; s = s->p_next) {
            const QByteArray bytes(reinterpret_cast<const char*>(s->p_data), 3 + s->i_length);
            qsizetype at = 0;
            bool first = true;
            while (at < bytes.size()) {
                QByteArray packet(188, char(0xFF));
                packet[0] = char(0x47);
                packet[1] = char((first ? 0x40 : 0x00) | ((pid >> 8) & 0x1F));
                packet[2] = char(pid & 0xFF);
                packet[3] = char(0x10 | (counter++ & 0x0F));
                qsizetype offset = 4;
                if (first)
                    packet[offset++] = 0; // pointer field
                const qsizetype take = std::min(bytes.size() - at, 188 - offset);
                packet.replace(offset, take, bytes.mid(at, take));
                at += take;
                first = false;
                out += packet;
            }
        }
        dvbpsi_DeletePSISections(sections);
        return out;
    }

    dvbpsi_t* m_handle;
    std::uint8_t m_counter[32] = {};
};

} // namespace vantora::testing
