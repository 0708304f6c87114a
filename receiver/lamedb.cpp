/*
 * Reads the receiver's channel database text into a Lamedb of satellite transponders and services,
 * and fetches it from the receiver. ParseLamedb takes the header line through a LineCursor, picks
 * the format from it, and hands the same cursor to LamedbReader. The reader walks version 4
 * sections or version 5 one-line entries. It builds entries through the field readers Hex,
 * Decimal, Fields, ReadKey, ReadSatellite and ReadServiceKey, dropping lines that do not read and
 * entries past the caps. The lookup methods scan the parsed transponders in list order.
 */
#include "receiver/lamedb.h"

#include "receiver/curltransfer.h"
#include "receiver/receiverclient.h"

#include <QByteArray>
#include <QList>

#include <limits>

namespace vantora {

namespace {

// Hexadecimal digits only, at most `maxDigits` of them.
std::optional<std::uint32_t> Hex(QByteArrayView text, int maxDigits)
{
    // Trimming happens before the digit cap, so "1A" reads as 26. With caps of eight and four
    // digits in the calls here, the value cannot overflow 32 bits.
    text = text.trimmed();
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + std::uint32_t(digit);
    }
    return value;
}

// A decimal integer with an optional minus sign that fits in 32 bits.
std::optional<long long> Decimal(QByteArrayView text)
{
    // A lone "-" leaves an empty text and is refused. Ten digits fit in long long, and the range
    // check then refuses values such as 9999999999, so results lie within -4294967295 …
    // 4294967295.
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && text.front() == '-') {
        negative = true;
        text = text.sliced(1);
    }
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return negative ? -value : value;
}

// The loop runs to i == size so that the last field is appended even when empty. For example,
// "a::b" gives "a", "" and "b", "a:" gives "a" and "", and an empty text gives one empty field.
// The views point into `text`, so it must outlive them.
QList<QByteArrayView> Fields(QByteArrayView text, char separator)
{
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            fields.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// "namespace:tsid:onid", hexadecimal.
std::optional<TransponderKey> ReadKey(const QList<QByteArrayView>& fields, qsizetype first)
{
    // Three fields are needed from `first` on. The four-digit cap on the ids makes the uint16
    // casts lossless.
    if (fields.size() < first + 3)
        return std::nullopt;
    const auto dvbNamespace = Hex(fields[first], 8);
    const auto tsid = Hex(fields[first + 1], 4);
    const auto onid = Hex(fields[first + 2], 4);
    if (!dvbNamespace || !tsid || !onid)
        return std::nullopt;
    return TransponderKey { *dvbNamespace, std::uint16_t(*tsid), std::uint16_t(*onid) };
}

// A value of the second-generation extras within [low, high]; none for the
// receiver's "none" (-1) and for anything else.
std::optional<int> Extra(QByteArrayView text, int low, int high)
{
    // The receiver's -1 falls below every low bound used here, so it reads as none.
    const auto number = Decimal(text);
    if (!number || *number < low || *number > high)
        return std::nullopt;
    return int(*number);
}

void ReadMultistream(
    LamedbTransponder& transponder, QByteArrayView stream, QByteArrayView code, QByteArrayView mode)
{
    // The code and mode are read only once a stream id reads; otherwise they keep the values they
    // had.
    transponder.InputStreamId = Extra(stream, 0, 255);
    if (!transponder.InputStreamId)
        return;
    transponder.PlsCode = Extra(code, 0, 0x3FFFF);
    transponder.PlsMode = Extra(mode, 0, 3);
}

void ReadT2mi(LamedbTransponder& transponder, QByteArrayView plp, QByteArrayView pid)
{
    // The PID is read only when the PLP id reads.
    transponder.T2miPlpId = Extra(plp, 0, 255);
    if (transponder.T2miPlpId)
        transponder.T2miPid = Extra(pid, 0, 0x1FFF);
}

// The values of an "s" line after its letter:
// frequency:symbol_rate:polarisation:fec:orbital_position:inversion[:flags
// [:system:modulation:rolloff:pilot]]. Some writers leave the flags out of
// lines without the second-generation values. A multistream or T2-MI
// transponder carries more: version 4 as further fields
// (:is_id:pls_code:pls_mode[:t2mi_plp_id:t2mi_pid]), version 5 after commas
// (,MIS/PLS:is_id:pls_code:pls_mode and ,T2MI:t2mi_plp_id:t2mi_pid). Extras
// that do not read leave the transponder as a single stream; the tuning
// values must read.
std::optional<LamedbTransponder> ReadSatellite(const TransponderKey& key, QByteArrayView values)
{
    // Version 5 extras follow the first comma, and only the part before it holds the
    // colon-separated tuning values.
    const qsizetype comma = values.indexOf(',');
    const QByteArrayView tuning = comma < 0 ? values : values.first(comma);
    const QList<QByteArrayView> fields = Fields(tuning, ':');
    if (fields.size() < 6)
        return std::nullopt;
    // Defaults for absent fields are inversion (index 5) 2 and pilot (index 10) 2, with the rest
    // 0. A six-field line therefore gets flags 0, DVB-S, auto modulation and rolloff 0. Only the
    // first 11 fields must be decimal, and any of them that is not rejects the line.
    long long numbers[11] = { 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2 };
    const qsizetype count = std::min<qsizetype>(fields.size(), 11);
    for (qsizetype i = 0; i < count; ++i) {
        const auto number = Decimal(fields[i]);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    // A value that PositionFromTenths refuses rejects the line together with the checks below.
    const auto position = PositionFromTenths(numbers[4]);
    // Frequency must be positive, polarisation 0 … 3 and code rate 0 … 15, so the enum casts below
    // hold known ranges.
    if (numbers[0] <= 0 || numbers[1] < 0 || numbers[2] < 0 || numbers[2] > 3 || numbers[3] < 0
        || numbers[3] > 15 || !position)
        return std::nullopt;
    // Indices 5 to 10 are held to 0 … 65535, so the int casts keep their values.
    for (int i = 5; i < 11; ++i) {
        if (numbers[i] < 0 || numbers[i] > 0xFFFF)
            return std::nullopt;
    }
    LamedbTransponder transponder;
    transponder.Key = key;
    transponder.FrequencyKHz = std::uint32_t(numbers[0]);
    transponder.SymbolRate = std::uint32_t(numbers[1]);
    transponder.Polarisation = LamedbPolarisation(numbers[2]);
    transponder.Fec = LamedbCodeRate(numbers[3]);
    transponder.Position = *position;
    transponder.Inversion = int(numbers[5]);
    transponder.Flags = int(numbers[6]);
    // The system must be 0 or 1 and the modulation at most 15, otherwise the whole line is
    // rejected.
    if (numbers[7] > 1 || numbers[8] > 15)
        return std::nullopt;
    transponder.System = LamedbSystem(numbers[7]);
    transponder.Modulation = LamedbModulation(numbers[8]);
    transponder.Rolloff = int(numbers[9]);
    transponder.Pilot = int(numbers[10]);

    // The version 4 extras sit at fields 11 to 13 for multistream and at 14 and 15 for T2-MI.
    if (fields.size() >= 14)
        ReadMultistream(transponder, fields[11], fields[12], fields[13]);
    if (fields.size() >= 16)
        ReadT2mi(transponder, fields[14], fields[15]);
    // Each comma part is tagged by its first colon field. Unknown tags are ignored, and a later
    // part overwrites values an earlier read set.
    if (comma >= 0) {
        for (const QByteArrayView extra : Fields(values.sliced(comma + 1), ',')) {
            const QList<QByteArrayView> parts = Fields(extra, ':');
            if (parts.size() >= 4 && parts[0] == "MIS/PLS")
                ReadMultistream(transponder, parts[1], parts[2], parts[3]);
            else if (parts.size() >= 3 && parts[0] == "T2MI")
                ReadT2mi(transponder, parts[1], parts[2]);
        }
    }
    return transponder;
}

// "sid:namespace:tsid:onid:type:number[:...]", hexadecimal but for the type
// and number.
std::optional<LamedbService> ReadServiceKey(QByteArrayView line)
{
    // Only five fields are needed: the number field after the type is never read, and the type
    // must be 0 … 65535.
    const QList<QByteArrayView> fields = Fields(line, ':');
    if (fields.size() < 5)
        return std::nullopt;
    const auto sid = Hex(fields[0], 4);
    const auto key = ReadKey(fields, 1);
    const auto type = Decimal(fields[4]);
    if (!sid || !key || !type || *type < 0 || *type > 0xFFFF)
        return std::nullopt;
    LamedbService service;
    service.ServiceId = std::uint16_t(*sid);
    service.Transponder = *key;
    service.ServiceType = int(*type);
    return service;
}

// The first comma part starting "p:" gives the provider, so "p:ARD,c:...,f:4" yields "ARD".
// Without such a part the result is an empty string.
QString ProviderOf(const QString& flags)
{
    for (const QString& part : flags.split(u',')) {
        if (part.startsWith(QLatin1StringView("p:")))
            return part.mid(2);
    }
    return QString();
}

// Walks the lines of a text one at a time instead of collecting them: a list
// of millions of short lines would otherwise cost a view per line while read.
// Like splitting at every '\n', a text ending in one has an empty last line.
class LineCursor
{
public:
    explicit LineCursor(QByteArrayView text)
        : m_text(text)
    { }

    bool AtEnd() const { return m_done; }

    // The line under the cursor without moving on; empty at the end.
    QByteArrayView Peek() const
    {
        // Peek uses the same slice as Next but leaves the position where it is.
        if (m_done)
            return QByteArrayView();
        const qsizetype newline = m_text.indexOf('\n', m_position);
        return Trim(m_text.sliced(m_position, (newline < 0 ? m_text.size() : newline) - m_position));
    }

    QByteArrayView Next()
    {
        if (m_done)
            return QByteArrayView();
        const qsizetype newline = m_text.indexOf('\n', m_position);
        const qsizetype end = newline < 0 ? m_text.size() : newline;
        const QByteArrayView line = m_text.sliced(m_position, end - m_position);
        // Without a newline the cursor is done, so a position past the end is never sliced. A text
        // ending in '\n' leaves the position at its size, and the next call then returns the empty
        // last line. An empty text yields one empty line.
        m_position = end + 1;
        m_done = newline < 0;
        return Trim(line);
    }

private:
    // Without the carriage return; a junk line too long to be an entry reads
    // as empty.
    static QByteArrayView Trim(QByteArrayView line)
    {
        // One carriage return is cut for CRLF files. A line longer than MaxLamedbLine (4096) comes
        // back empty, so the readers skip it.
        if (line.endsWith('\r'))
            line.chop(1);
        return line.size() > MaxLamedbLine ? QByteArrayView() : line;
    }

    QByteArrayView m_text;
    qsizetype m_position = 0;
    bool m_done = false;
};

class LamedbReader
{
public:
    explicit LamedbReader(int version) { m_db.Version = version; }

    // Take moves the database out, so it is meant to be called once, after reading.
    Lamedb Take() { return std::move(m_db); }

    // Entries that did not read and entries past the cap are dropped without notice.
    void AddTransponder(std::optional<LamedbTransponder> transponder)
    {
        if (transponder && m_db.Transponders.size() < MaxLamedbTransponders)
            m_db.Transponders.append(std::move(*transponder));
    }
    void AddService(LamedbService service)
    {
        if (m_db.Services.size() < MaxLamedbServices)
            m_db.Services.append(std::move(service));
    }

    // Version 4: sections "transponders" and "services", each up to "end".
    void ReadVersion4(LineCursor& lines)
    {
        // Outside a section only the section names matter; every other line is skipped.
        enum class Section { None, Transponders, Services } section = Section::None;
        std::optional<TransponderKey> key;
        while (!lines.AtEnd()) {
            const QByteArrayView line = lines.Next();
            const QByteArrayView word = line.trimmed();
            if (section == Section::None) {
                if (word == "transponders")
                    section = Section::Transponders;
                else if (word == "services")
                    section = Section::Services;
                continue;
            }
            // "end" closes either section and forgets any pending transponder key.
            if (word == "end") {
                section = Section::None;
                key.reset();
                continue;
            }
            // A transponder is an unindented key line "ns:tsid:onid", an indented tuning line,
            // then "/". Indentation is judged on the untrimmed line and content on the trimmed
            // one. Any indented line consumes the key, so a second indented line cannot reuse it,
            // and "c" and "t" lines are dropped. An unindented line that is no key clears the key.
            if (section == Section::Transponders) {
                if (word == "/") {
                    key.reset();
                } else if (!line.isEmpty() && (line.front() == '\t' || line.front() == ' ')) {
                    if (key && word.startsWith("s "))
                        AddTransponder(ReadSatellite(*key, word.sliced(2)));
                    key.reset();
                } else {
                    key = ReadKey(Fields(word, ':'), 0);
                }
                continue;
            }
            // A service is three lines: ids, name, flags. A line that is no
            // ids line is skipped, so one broken entry costs no others.
            std::optional<LamedbService> service = ReadServiceKey(word);
            // An ids line that is the last line has no name, so it is dropped.
            if (!service || lines.AtEnd())
                continue;
            // The name is kept untrimmed apart from the carriage return.
            service->Name = QString::fromUtf8(lines.Next());
            if (!lines.AtEnd()) {
                // The flags line is only peeked, and it is consumed only when it is neither "end"
                // nor another ids line. A service lacking flags therefore does not swallow the
                // next entry or the section end.
                const QByteArrayView flags = lines.Peek().trimmed();
                if (flags != "end" && !ReadServiceKey(flags)) {
                    service->Flags = QString::fromUtf8(flags);
                    service->Provider = ProviderOf(service->Flags);
                    lines.Next();
                }
            }
            AddService(std::move(*service));
        }
    }

    // Version 5: one line per entry, "t:ns:tsid:onid,s:values" and
    // "s:sid:ns:tsid:onid:type:number,\"name\"[,flags]".
    void ReadVersion5(LineCursor& lines)
    {
        // Lines are trimmed, and lines starting with neither "t:" nor "s:" are ignored.
        while (!lines.AtEnd()) {
            const QByteArrayView line = lines.Next().trimmed();
            if (line.startsWith("t:")) {
                const qsizetype comma = line.indexOf(',');
                if (comma < 0)
                    continue;
                // The key lies between "t:" and the first comma, and values that do not start "s:"
                // (cable, terrestrial) are skipped.
                const auto key = ReadKey(Fields(line.sliced(2, comma - 2), ':'), 0);
                const QByteArrayView values = line.sliced(comma + 1);
                if (key && values.startsWith("s:"))
                    AddTransponder(ReadSatellite(*key, values.sliced(2)));
            } else if (line.startsWith("s:")) {
                // The ids lie between "s:" and the first `,"`.
                const qsizetype quote = line.indexOf(",\"");
                if (quote < 0)
                    continue;
                std::optional<LamedbService> service = ReadServiceKey(line.sliced(2, quote - 2));
                if (!service)
                    continue;
                const QByteArrayView rest = line.sliced(quote + 2);
                qsizetype end = rest.indexOf("\",");
                // Without a closing `",` the name runs to the end, less a final quote.
                if (end < 0)
                    end = rest.endsWith('"') ? rest.size() - 1 : rest.size();
                service->Name = QString::fromUtf8(rest.first(end));
                // For rest `Name",p:X`, end is 4, the name is "Name" and the flags are "p:X". For
                // rest `Name"`, end + 2 is 6, past the size of 5, so there are no flags.
                if (end + 2 <= rest.size()) {
                    service->Flags = QString::fromUtf8(rest.sliced(std::min(end + 2, rest.size())));
                    service->Provider = ProviderOf(service->Flags);
                }
                AddService(std::move(*service));
            }
        }
    }

private:
    Lamedb m_db;
};

std::optional<int> VersionOf(QByteArrayView header)
{
    // In "eDVB services /5/" the character after the prefix is the version and the next must be
    // '/'. Versions 3 and 4 share one layout.
    constexpr QByteArrayView Prefix("eDVB services /");
    header = header.trimmed();
    if (!header.startsWith(Prefix) || header.size() < Prefix.size() + 2 || header[Prefix.size() + 1] != '/')
        return std::nullopt;
    const char digit = header[Prefix.size()];
    if (digit == '3' || digit == '4')
        return 4;
    if (digit == '5')
        return 5;
    return std::nullopt;
}

} // namespace

// The scan is linear and returns the first match. The pointer points into Transponders and holds
// only while that list is unchanged.
const LamedbTransponder* Lamedb::FindTransponder(const TransponderKey& key) const
{
    for (const LamedbTransponder& transponder : Transponders) {
        if (transponder.Key == key)
            return &transponder;
    }
    return nullptr;
}

std::optional<OrbitalPosition> Lamedb::PositionOf(
    std::uint16_t transportStreamId, std::uint16_t originalNetworkId) const
{
    // A single position is returned only when exactly one distinct position matches.
    const QList<OrbitalPosition> positions = PositionsOf(transportStreamId, originalNetworkId);
    // On several satellites the ids alone do not tell which.
    if (positions.size() != 1)
        return std::nullopt;
    return positions.front();
}

QList<OrbitalPosition> Lamedb::PositionsOf(
    std::uint16_t transportStreamId, std::uint16_t originalNetworkId) const
{
    // The namespace is ignored, so the same ids on different satellites give several positions.
    // contains() keeps each position once in first-seen order.
    QList<OrbitalPosition> positions;
    for (const LamedbTransponder& transponder : Transponders) {
        if (transponder.Key.TransportStreamId == transportStreamId
            && transponder.Key.OriginalNetworkId == originalNetworkId
            && !positions.contains(transponder.Position))
            positions.append(transponder.Position);
    }
    return positions;
}

// The first line must be the header. A file with a header but no entries still yields an empty
// Lamedb.
std::optional<Lamedb> ParseLamedb(QByteArrayView text)
{
    LineCursor lines(text);
    const std::optional<int> version = VersionOf(lines.Next());
    if (!version)
        return std::nullopt;
    LamedbReader reader(*version);
    if (*version == 5)
        reader.ReadVersion5(lines);
    else
        reader.ReadVersion4(lines);
    return reader.Take();
}

LamedbFetch FetchLamedb(const RequestContext& context)
{
    LamedbFetch fetch;
    fetch.Reply = RequestReceiverFile(context, QString(LamedbPath));
    // TimedOut is set only for a transport error carrying curl's time-out code.
    fetch.TimedOut = fetch.Reply.Kind == ReplyKind::TransportError && fetch.Reply.CurlCode == CurlTimedOut;
    if (fetch.Reply.IsOk())
        fetch.Database = ParseLamedb(fetch.Reply.Body);
    // The body is cleared whether or not it was parsed, so the fetch holds no copy of a large
    // list.
    fetch.Reply.Body = QByteArray();
    return fetch;
}

} // namespace vantora
