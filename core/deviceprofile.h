#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace vantora {

// One receiver as the user entered it. Ports stay text: the web client compares
// the web port with the text "80" and the stream address takes the text as is.
struct DeviceProfile
{
    QString Address;
    QString Name;
    QString Pass;
    QString User;
    QString VlcPort = QStringLiteral("8001");
    QString WebPort = QStringLiteral("80");
    std::int64_t HTTPS = 0;

    friend bool operator==(const DeviceProfile&, const DeviceProfile&) = default;
};

// The receivers in the order of the selectors and of the settings file.
// Owned and changed by the UI thread only; background work gets a copy of the
// one profile it needs.
using DeviceList = QList<DeviceProfile>;

} // namespace vantora
