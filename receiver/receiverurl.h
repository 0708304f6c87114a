#pragma once

#include "core/deviceprofile.h"

#include <QString>

namespace vantora {

// Every address at which this program reaches a receiver is made here, with
// QUrl, from a stored profile: the web interface requests, the web interface
// a browser opens and the live stream VLC plays. None ever holds credentials;
// those go to libcurl on their own.

// `text` as UTF-8 with every byte percent-encoded ("%" and two upper-case hex
// digits) except ASCII letters, digits, "-", ".", "_", "~" and ":". Fit for a
// query value (a "+" stays a plus, "&" and "#" cannot end the value) and for
// one path segment ("/" is encoded too).
QString PercentEncode(const QString& text);

// The address of `path` on the receiver's web interface: "http://", or
// "https://" when HTTPS is 1, the host (an IPv6 address in brackets), ":" and
// the web port unless that is the text "80" or empty, then "/" and `path`.
// `path` is a web-interface path such as "web/signal", optionally followed by
// "?" and a query whose values are already encoded. Empty when the stored
// address fails the host check or the web port is no port number: such a
// receiver is never contacted.
QString ReceiverUrl(const DeviceProfile& profile, const QString& path);

// The root of the receiver's web interface, as a browser opens it; empty as
// for ReceiverUrl.
QString BaseUrl(const DeviceProfile& profile);

// The web-interface path that switches the receiver to the service `reference`.
QString ZapPath(const QString& reference);

// The live stream of the service `reference`: plain HTTP to the stream port
// with the reference as the one path segment. Empty when the stored address
// fails the host check or the stream port is no port number.
QString StreamUrl(const DeviceProfile& profile, const QString& reference);

} // namespace vantora
