#include "core/hostaddress.h"

#include <QUrl>

namespace vantora {

namespace {

// Longest DNS name; also keeps absurd texts away from the resolver.
constexpr qsizetype MaxHostLength = 253;

bool IsNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-'
        || u == u'_' || u == u'.';
}

bool IsDottedNumbers(const QString& text)
{
    for (const QChar c : text)
        if (c != u'.' && !(c >= u'0' && c <= u'9'))
            return false;
    return true;
}

bool IsIPv4(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value > 255)
            return false;
    }
    return true;
}

bool IsIPv6(const QString& inner)
{
    if (!inner.contains(u':'))
        return false;
    for (const QChar c : inner)
        if (!(c.isDigit() && c.unicode() < 0x80) && c != u':' && c != u'.'
            && !((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    // Qt's own parser decides what a well-formed IPv6 address is.
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(u'[' + inner + u']', QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

} // namespace

HostKind ClassifyHostAddress(const QString& address)
{
    if (address.isEmpty() || address.size() > MaxHostLength + 2)
        return HostKind::Invalid;
    if (address.startsWith(u'[') || address.endsWith(u']')) {
        if (address.size() < 3 || !address.startsWith(u'[') || !address.endsWith(u']'))
            return HostKind::Invalid;
        return IsIPv6(address.mid(1, address.size() - 2)) ? HostKind::IPv6 : HostKind::Invalid;
    }
    if (address.contains(u':'))
        return IsIPv6(address) ? HostKind::IPv6 : HostKind::Invalid;
    if (address.size() > MaxHostLength)
        return HostKind::Invalid;
    for (const QChar c : address)
        if (!IsNameCharacter(c))
            return HostKind::Invalid;
    if (IsDottedNumbers(address))
        return IsIPv4(address) ? HostKind::IPv4 : HostKind::Invalid;
    // A name made of dots alone, or one starting with "-", is no host.
    if (address.startsWith(u'-') || address.startsWith(u'.') || address.contains(QStringLiteral("..")))
        return HostKind::Invalid;
    return HostKind::Name;
}

QString UrlHost(const QString& address)
{
    switch (ClassifyHostAddress(address)) {
    case HostKind::Invalid:
        return QString();
    case HostKind::IPv6:
        return address.startsWith(u'[') ? address : u'[' + address + u']';
    case HostKind::Name:
    case HostKind::IPv4:
        break;
    }
    return address;
}

} // namespace vantora
