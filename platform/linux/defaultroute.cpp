#include "platform/networkaddresses.h"

#include <QFile>

namespace vantora::platform {

// The kernel's routing tables: a default route has destination 0 with a
// prefix of 0; of several the one with the lowest metric wins.
QString DefaultRouteInterface(bool ipv6)
{
    QFile file(ipv6 ? QStringLiteral("/proc/net/ipv6_route") : QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString best;
    qulonglong bestMetric = ~0ULL;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.simplified().split(' ');
        QString iface;
        qulonglong metric = 0;
        if (!ipv6 && f.size() >= 8 && f[1] == "00000000" && f[7] == "00000000"
            && (f[3].toUInt(nullptr, 16) & 1)) { // Iface Destination Gateway Flags RefCnt Use Metric Mask
            iface = QString::fromLatin1(f[0]);
            metric = f[6].toULongLong();
        } else if (ipv6 && f.size() >= 10 && f[0] == QByteArray(32, '0') && f[1] == "00"
            && f[9] != "lo") { // dest prefix src prefix next-hop metric refs use flags iface
            iface = QString::fromLatin1(f[9]);
            metric = f[5].toULongLong(nullptr, 16);
        }
        if (!iface.isEmpty() && metric < bestMetric) {
            best = iface;
            bestMetric = metric;
        }
    }
    return best;
}

} // namespace vantora::platform
