#include "receiver/textextract.h"

#include <QByteArray>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace vantora {

namespace {

struct Entity
{
    QLatin1StringView Name;
    QChar Replacement;
};

constexpr Entity Entities[] = {
    { QLatin1StringView("&quot;"), QChar(u'"') },
    { QLatin1StringView("&apos;"), QChar(u'\'') },
    { QLatin1StringView("&lt;"), QChar(u'<') },
    { QLatin1StringView("&gt;"), QChar(u'>') },
    { QLatin1StringView("&amp;"), QChar(u'&') },
};

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The leading number of `text` read the way the C library's strtof reads it in
// the "C" locale, whatever locale the process runs in.
float LeadingFloat(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string_view rest = text.substr(i);
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-'))
        return 0.0f; // a second sign reads as nothing
    if (StartsWithNoCase(rest, "inf"))
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    if (StartsWithNoCase(rest, "nan"))
        return std::numeric_limits<float>::quiet_NaN();

    auto format = std::chars_format::general;
    char exponentMark = 'e';
    if (StartsWithNoCase(rest, "0x")) {
        const std::string_view digits = rest.substr(2);
        const bool hexDigitFollows = !digits.empty()
            && (std::isxdigit(static_cast<unsigned char>(digits[0]))
                || (digits[0] == '.' && digits.size() > 1
                    && std::isxdigit(static_cast<unsigned char>(digits[1]))));
        if (!hexDigitFollows)
            return 0.0f; // only the "0" before the "x" is read
        rest = digits;
        format = std::chars_format::hex;
        exponentMark = 'p';
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, format);
    if (error == std::errc::invalid_argument)
        return 0.0f;
    if (error == std::errc::result_out_of_range) {
        // Out of range means overflow unless the exponent is negative.
        const std::string_view read(rest.data(), static_cast<std::size_t>(end - rest.data()));
        const auto mark = read.find_last_of(exponentMark == 'e' ? "eE" : "pP");
        const bool underflow
            = mark != std::string_view::npos && mark + 1 < read.size() && read[mark + 1] == '-';
        value = underflow ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (negative)
        value = -value;
    if (std::fabs(value) > std::numeric_limits<float>::max())
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// Whether the leading integer ("$" hexadecimal, "%" binary or decimal) is not
// zero. Only that matters, so the value itself is never built and cannot
// overflow.
bool LeadingIntegerIsNonZero(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i < text.size() && text[i] == '%') {
        base = 2;
        ++i;
    }
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base)
            break;
        if (digit != 0)
            return true;
    }
    return false;
}

} // namespace

QString ReplaceXmlEntities(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    QString result;
    result.reserve(text.size());
    const QStringView view(text);
    for (qsizetype i = 0; i < view.size();) {
        bool replaced = false;
        if (view[i] == u'&') {
            for (const Entity& entity : Entities) {
                if (view.mid(i).startsWith(entity.Name)) {
                    result.append(entity.Replacement);
                    i += entity.Name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            result.append(view[i++]);
    }
    return result;
}

QString ExtractTag(const QString& text, const QString& tag)
{
    if (text.isEmpty() || tag.isEmpty())
        return QString();
    // The tag is looked for in the text as it came: an escaped tag inside an
    // earlier value is text, not a tag.
    const qsizetype found = text.indexOf(tag, 0, Qt::CaseSensitive);
    if (found < 0)
        return QString();
    const qsizetype start = found + tag.size();
    const qsizetype rawEnd = text.indexOf(u'<', start);
    QString value = ReplaceXmlEntities(text.mid(start, rawEnd < 0 ? -1 : rawEnd - start));
    const qsizetype end = value.indexOf(u'<');
    if (end < 0 && rawEnd < 0)
        return QString();
    if (end >= 0)
        value.truncate(end);
    return value;
}

bool IsNumeric(const QString& text)
{
    QString normalized = text;
    normalized.replace(u',', u'.');
    // Characters beyond ASCII can never be part of a number; Latin-1 keeps the
    // positions and turns them into bytes that stop both readers.
    const QByteArray bytes = normalized.toLatin1();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));

    if (std::fabs(LeadingFloat(view)) > 0.0f)
        return true;
    if (LeadingIntegerIsNonZero(view))
        return true;
    return normalized == QLatin1StringView("0");
}

} // namespace vantora
