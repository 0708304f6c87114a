#include "app/settingsfile.h"

#ifndef VANTORA_INSTALLED_MARKER
#define VANTORA_INSTALLED_MARKER "../share/vantora/installed"
#endif

#include "core/appinfo.h"
#include "core/geocoordinate.h"
#include "core/plaintext.h"
#include "i18n/systemlanguage.h"
#include "i18n/texts.h"
#include "platform/ownedfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace vantora {

namespace {

constexpr char Bom[] = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A decimal number with "." as decimal point and nothing else, within
// [low, high]; none for anything else, so that a damaged value reads as unset.
std::optional<double> DecimalIn(const std::optional<QString>& text, double low, double high)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

// The leading whole number, saturating at int's limits.
int LeadingInt(const QString& text)
{
    const std::int64_t value = ReadWholeNumber(text);
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The keys the program reads; a group keeps only the first line of each.
enum Key {
    KeyLanguage,
    KeyTimeout,
    KeySpeakAuto,
    KeySpeakTime,
    KeyVlcPath,
    KeyReceiver,
    KeyName,
    KeyAddress,
    KeyUser,
    KeyPass,
    KeyWebPort,
    KeyVlcPort,
    KeyHttps,
    KeyReconnect,
    KeyPhonePort,
    KeyTone,
    KeyToneMode,
    KeySpeakEvents,
    KeyLatitude,
    KeyLongitude,
    KeySatellite,
    KeyDeclination,
    KeyDishOffset,
    KeyCount
};
constexpr std::array<const char*, KeyCount> KeyNames
    = { "Language", "Timeout", "SpeakAuto", "SpeakTime", "VLC-Path", "Receiver", "Name", "Address", "User",
          "Pass", "WebPort", "VlcPort", "HTTPS", "Reconnect", "PhonePort", "Tone", "ToneMode", "SpeakEvents",
          "Latitude", "Longitude", "Satellite", "Declination", "DishOffset" };

// How "ToneMode" names the tone modes in the file.
constexpr std::array<const char*, 2> ToneModeNames = { "HotterColder", "Pitch" };

using GroupValues = std::array<std::optional<QString>, KeyCount>;

// A receiver group's number without its leading zeros ("0" for zero), or the
// empty text when the name is not ASCII digits alone. Kept as text, since a
// hand-edited file may hold numbers of any length.
QString GroupNumber(const QString& name)
{
    if (name.isEmpty())
        return QString();
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    }
    qsizetype zeros = 0;
    while (zeros + 1 < name.size() && name[zeros] == QLatin1Char('0'))
        ++zeros;
    return name.mid(zeros);
}

// Orders numbers written without leading zeros by their value.
struct NumericOrder
{
    bool operator()(const QString& a, const QString& b) const
    {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
};

class Reader
{
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
        // Without a "Main" group the program starts as with an empty one: the
        // autostart box checked, the shortest time-out.
        m_content.settings = AppSettings { QStringLiteral("Deutsch"), 3, 3, 0, QString(), 0 };
        if (bytes.size() > 2 && bytes.startsWith(Bom)) {
            m_utf8 = true;
            m_pos = 3;
        }
    }

    // Whether the text held a group the program knows: "Main", "Options" or
    // a receiver. Valid after Read.
    bool Recognised() const { return m_recognised; }

    SettingsContent Read()
    {
        while (m_pos < m_bytes.size())
            ReadLine();
        EndGroup();
        ReadOptions();
        // "Receiver" follows its group to the group's place in the list. A
        // number that names no group selects no receiver, as it always did;
        // it must not land on whichever receiver now takes that place.
        const QString selected = QString::number(m_content.settings.Receiver);
        int& receiver = m_content.settings.Receiver;
        if (receiver >= 0 && receiver < qsizetype(m_profiles.size()))
            receiver = -1;
        for (auto& [number, profile] : m_profiles) {
            if (number == selected)
                receiver = int(m_content.devices.size());
            m_content.devices.append(std::move(profile));
        }
        return std::move(m_content);
    }

private:
    QString Decode(qsizetype from, qsizetype to) const
    {
        const QByteArrayView part(m_bytes.constData() + from, to - from);
        return m_utf8 ? QString::fromUtf8(part) : QString::fromLatin1(part);
    }

    void ReadLine()
    {
        const char* data = m_bytes.constData();
        const qsizetype size = m_bytes.size();
        while (m_pos < size && (data[m_pos] == '\n' || data[m_pos] == '\r'))
            ++m_pos;
        while (m_pos < size && IsBlank(data[m_pos]))
            ++m_pos;
        qsizetype end = m_pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        const qsizetype start = m_pos;
        m_pos = end;
        if (start == end || data[start] == ';')
            return;
        if (data[start] == '[') {
            qsizetype close = start + 1;
            while (close < end && data[close] != ']')
                ++close;
            BeginGroup(Decode(start + 1, close));
            return;
        }
        if (m_group == GroupKind::Ignored)
            return;
        // Delimiters are ASCII, so splitting the raw bytes is safe for UTF-8 too.
        const char* equals = static_cast<const char*>(memchr(data + start, '=', end - start));
        if (!equals)
            return; // a line without "=" carries no value
        qsizetype keyEnd = equals - data;
        while (keyEnd > start && IsBlank(data[keyEnd - 1]))
            --keyEnd;
        qsizetype valueStart = (equals - data) + 1;
        while (valueStart < end && IsBlank(data[valueStart]))
            ++valueStart;
        const qsizetype keyLength = keyEnd - start;
        for (int key = 0; key < KeyCount; ++key) {
            if (m_values[key] || keyLength != qsizetype(qstrlen(KeyNames[key])))
                continue;
            if (qstrnicmp(data + start, KeyNames[key], keyLength) == 0)
                m_values[key] = Decode(valueStart, end);
        }
    }

    void BeginGroup(const QString& name)
    {
        EndGroup();
        m_values = {};
        m_number = GroupNumber(name);
        if (name == QLatin1String("Main"))
            m_group = GroupKind::Main;
        else if (name == QLatin1String("Options"))
            m_group = GroupKind::Options;
        else if (!m_number.isEmpty())
            m_group = GroupKind::Profile;
        else
            m_group = GroupKind::Ignored;
        m_recognised = m_recognised || m_group != GroupKind::Ignored;
    }

    QString Value(Key key, const char* absent) const
    {
        return m_values[key] ? *m_values[key] : QString::fromUtf8(absent);
    }

    void EndGroup()
    {
        if (m_group == GroupKind::Main) {
            AppSettings& s = m_content.settings;
            s.Receiver = LeadingInt(Value(KeyReceiver, ""));
            s.Timeout = LeadingInt(Value(KeyTimeout, "3"));
            s.Language = Value(KeyLanguage, "Deutsch");
            s.SpeakAuto = LeadingInt(Value(KeySpeakAuto, "3"));
            s.SpeakTime = LeadingInt(Value(KeySpeakTime, ""));
            s.VlcPath = Value(KeyVlcPath, "");
        } else if (m_group == GroupKind::Profile) {
            DeviceProfile p;
            p.Name = Value(KeyName, "");
            p.Address = Value(KeyAddress, "");
            p.User = Value(KeyUser, "");
            p.Pass = Value(KeyPass, "");
            p.WebPort = Value(KeyWebPort, "80");
            p.HTTPS = ReadWholeNumber(Value(KeyHttps, ""));
            p.VlcPort = Value(KeyVlcPort, "8001");
            m_profiles.try_emplace(m_number, std::move(p));
        } else if (m_group == GroupKind::Options) {
            // Unlike "Main", a later "Options" group adds only the keys the
            // earlier ones left out.
            for (int key = 0; key < KeyCount; ++key) {
                if (!m_options[key])
                    m_options[key] = std::move(m_values[key]);
            }
        }
        m_group = GroupKind::Ignored;
    }

    void ReadOptions()
    {
        Options& o = m_content.settings.OptionGroup;
        // Any number but 0 switches on, as for SpeakAuto; words do not.
        if (m_options[KeyReconnect])
            o.Reconnect = ReadWholeNumber(*m_options[KeyReconnect]) != 0;
        if (m_options[KeyPhonePort]) {
            const std::int64_t port = ReadWholeNumber(*m_options[KeyPhonePort]);
            if (port >= 1 && port <= 65535)
                o.PhonePort = int(port);
        }
        if (m_options[KeyTone])
            o.Tone = ReadWholeNumber(*m_options[KeyTone]) != 0;
        // The mode's name in any case; anything else keeps the default.
        if (m_options[KeyToneMode]
            && m_options[KeyToneMode]->trimmed().compare(QLatin1String(ToneModeNames[1]), Qt::CaseInsensitive)
                == 0)
            o.ToneStyle = ToneMode::Pitch;
        if (m_options[KeySpeakEvents])
            o.SpeakEvents = ReadWholeNumber(*m_options[KeySpeakEvents]) != 0;
        // The pointing window's fields: a value that is no number in range
        // reads as never set, as does a satellite of blanks.
        o.Latitude = DecimalIn(m_options[KeyLatitude], -90, 90);
        o.Longitude = DecimalIn(m_options[KeyLongitude], -180, 180);
        if (m_options[KeySatellite])
            o.Satellite = m_options[KeySatellite]->trimmed();
        o.Declination = DecimalIn(m_options[KeyDeclination], -180, 180);
        o.DishOffset = DecimalIn(m_options[KeyDishOffset], -90, 90);
    }

    enum class GroupKind { Ignored, Main, Profile, Options };

    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    bool m_utf8 = false;
    bool m_recognised = false;
    GroupKind m_group = GroupKind::Ignored;
    GroupValues m_values;
    GroupValues m_options; // of every "Options" group, the first line of each key
    QString m_number; // of the current group, when it is a receiver
    std::map<QString, DeviceProfile, NumericOrder> m_profiles;
    SettingsContent m_content;
};

// A value must stay on its key's line.
QByteArray OneLine(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('\n', ' ');
    bytes.replace('\r', ' ');
    return bytes;
}

void AppendKey(QByteArray& out, const char* key, const QByteArray& value)
{
    out += key;
    out += " = ";
    out += value;
    out += '\n';
}

// The bytes of the file at `path`: empty when there is no such file, the
// problem when there is one that may not or cannot be read (a link, a pipe or
// another user's file in its place; no permission, a folder, a read error).
std::optional<QByteArray> ReadExisting(const QString& path, TextKey* problem)
{
    QByteArray bytes;
    switch (platform::ReadOwnFile(path, &bytes)) {
    case platform::FileRead::Read:
        return bytes;
    case platform::FileRead::Missing:
        return QByteArray();
    case platform::FileRead::NotOwnFile:
        *problem = TextSettingsNotOwnFile;
        return std::nullopt;
    case platform::FileRead::Failed:
        break;
    }
    *problem = TextSettingsUnreadable;
    return std::nullopt;
}

// Copies the file at `path`, when there is one, to "<path>.bak". A link at
// the backup's place is replaced, never followed.
void KeepBackup(const QString& path)
{
    QByteArray bytes;
    QString reason;
    const platform::FileRead read = platform::ReadOwnFile(path, &bytes, &reason);
    if (read == platform::FileRead::Missing || read == platform::FileRead::NotOwnFile)
        return;
    const QString backup = path + QLatin1String(".bak");
    if (read == platform::FileRead::Read)
        platform::ReplaceOwnFile(backup, bytes, &reason);
    if (!reason.isEmpty())
        qWarning("Vantora: the previous settings could not be kept as %s: %s", qUtf8Printable(backup),
            qUtf8Printable(reason));
}

// Nothing but the byte-order mark, blanks and line ends: no file content that
// could be lost.
bool IsBlankText(const QByteArray& bytes)
{
    const auto from = bytes.begin() + (bytes.startsWith(Bom) ? 3 : 0);
    return std::all_of(from, bytes.end(), [](char c) { return IsBlank(c) || c == '\n' || c == '\r'; });
}

} // namespace

SettingsContent ParseSettings(const QByteArray& bytes, bool* recognised)
{
    Reader reader(bytes);
    SettingsContent content = reader.Read();
    if (recognised)
        *recognised = reader.Recognised();
    return content;
}

QByteArray FormatSettings(const AppSettings& settings, const DeviceList& devices)
{
    QByteArray out;
    out += Bom;
    out += '\n';
    out += "[Main]\n";
    AppendKey(out, "Language", OneLine(settings.Language));
    AppendKey(out, "Timeout", QByteArray::number(settings.Timeout));
    AppendKey(out, "SpeakAuto", settings.SpeakAuto != 0 ? "1" : "0");
    AppendKey(out, "SpeakTime", QByteArray::number(settings.SpeakTime));
    AppendKey(out, "VLC-Path", OneLine(settings.VlcPath));
    if (!devices.isEmpty())
        AppendKey(out, "Receiver", QByteArray::number(settings.Receiver));
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const DeviceProfile& p = devices[i];
        out += '[' + QByteArray::number(i) + "]\n";
        AppendKey(out, "Name", OneLine(p.Name));
        AppendKey(out, "Address", OneLine(p.Address));
        AppendKey(out, "User", OneLine(p.User));
        AppendKey(out, "Pass", OneLine(p.Pass));
        AppendKey(out, "WebPort", OneLine(p.WebPort));
        AppendKey(out, "VlcPort", OneLine(p.VlcPort));
        AppendKey(out, "HTTPS", QByteArray::number(qint64(p.HTTPS)));
    }
    // The group is written only when an option differs from its default, and
    // then with all its keys: the file of someone who never changed an option
    // stays exactly as earlier versions wrote it.
    const Options& o = settings.OptionGroup;
    if (o != Options {}) {
        out += "[Options]\n";
        AppendKey(out, "Reconnect", o.Reconnect ? "1" : "0");
        AppendKey(out, "PhonePort", QByteArray::number(o.PhonePort));
        AppendKey(out, "Tone", o.Tone ? "1" : "0");
        AppendKey(out, "ToneMode", ToneModeNames[o.ToneStyle == ToneMode::Pitch ? 1 : 0]);
        AppendKey(out, "SpeakEvents", o.SpeakEvents ? "1" : "0");
        // The pointing window's fields only once set, so that a group of an
        // earlier version is written back as it was.
        if (o.Latitude)
            AppendKey(out, "Latitude", FormatDecimalDegrees(*o.Latitude).toLatin1());
        if (o.Longitude)
            AppendKey(out, "Longitude", FormatDecimalDegrees(*o.Longitude).toLatin1());
        if (!o.Satellite.trimmed().isEmpty())
            AppendKey(out, "Satellite", OneLine(o.Satellite.trimmed()));
        if (o.Declination)
            AppendKey(out, "Declination", FormatDecimalDegrees(*o.Declination).toLatin1());
        if (o.DishOffset)
            AppendKey(out, "DishOffset", FormatDecimalDegrees(*o.DishOffset).toLatin1());
    }
    return out;
}

SettingsPlace ResolveSettingsPlace(const QString& programDir, const QString& userConfigDir, bool installedCopy)
{
    SettingsPlace place;
    if (!installedCopy && !programDir.isEmpty()) {
        const QFileInfo dir(programDir);
        const platform::FolderCheck beside = platform::CheckFolder(programDir);
        if (dir.isDir() && dir.isWritable() && beside.Trust == platform::FolderTrust::Private) {
            place.Path = beside.Path + QLatin1String(SettingsFileName);
            return place;
        }
        // Not the user's own, or others may put files in it: a settings file
        // there could name their program as the player.
        if (dir.isDir() && dir.isWritable())
            place.RefusedFolder = programDir;
    }
    const platform::FolderCheck config = platform::CheckFolder(userConfigDir);
    if (config.Trust == platform::FolderTrust::Private || config.Trust == platform::FolderTrust::Missing) {
        place.Path = config.Path + QLatin1String(SettingsFileName);
    } else {
        place.UntrustedFolder = userConfigDir;
        if (!place.UntrustedFolder.endsWith(QLatin1Char('/')))
            place.UntrustedFolder += QLatin1Char('/');
    }
    return place;
}

QString ResolveSettingsPath(const QString& programDir, const QString& userConfigDir, bool installedCopy)
{
    return ResolveSettingsPlace(programDir, userConfigDir, installedCopy).Path;
}

bool IsInstalledCopy(const QString& executableDir)
{
    if (executableDir.isEmpty())
        return false;
    return QFileInfo(QDir(executableDir).filePath(QStringLiteral(VANTORA_INSTALLED_MARKER))).isFile();
}

SettingsPlace DefaultSettingsPlace()
{
    if (ProgramDir().isEmpty())
        SetProgramDir(ComputeProgramDir(QCoreApplication::applicationFilePath(), QDir::currentPath()));
    return ResolveSettingsPlace(ProgramDir(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
        IsInstalledCopy(QCoreApplication::applicationDirPath()));
}

QString DefaultSettingsPath()
{
    return DefaultSettingsPlace().Path;
}

SettingsContent LoadSettings(const QString& path)
{
    return SettingsFile(path).Load();
}

bool SaveSettings(
    const QString& path, const AppSettings& settings, const DeviceList& devices, QString* reason)
{
    return platform::ReplaceOwnFile(path, FormatSettings(settings, devices), reason);
}

SettingsFile SettingsFile::Refused(QString folder)
{
    SettingsFile file(std::move(folder));
    file.m_refused = true;
    return file;
}

SettingsContent SettingsFile::Load()
{
    m_problem = TextKeyCount;
    std::optional<QByteArray> bytes;
    if (m_refused)
        m_problem = TextSettingsFolderNotPrivate;
    else
        bytes = ReadExisting(m_path, &m_problem);
    bool recognised = false;
    SettingsContent content = ParseSettings(bytes.value_or(QByteArray()), &recognised);
    if (bytes && !recognised && !IsBlankText(*bytes))
        // Written by something else, in another encoding, or damaged: saving
        // our defaults over it, and the next run's backup over the copy, would
        // leave nothing of it.
        m_problem = TextSettingsUnrecognised;
    if (!IsKnownLanguage(content.settings.Language))
        content.settings.Language = QStringLiteral("Deutsch");
    // A first start, or a run without a settings file, speaks the user's
    // language; a file once written keeps its own.
    if (m_refused || (bytes && bytes->isEmpty() && !QFileInfo::exists(m_path)))
        content.settings.Language = SystemLanguage();
    LoadTexts(content.settings.Language);
    return content;
}

QString SettingsFile::Problem() const
{
    if (!Unreadable())
        return QString();
    return Text(m_problem) + QLatin1Char('\n') + m_path;
}

QString SettingsFile::Save(const AppSettings& settings, const DeviceList& devices)
{
    if (Unreadable())
        return Problem();
    if (!m_saved)
        KeepBackup(m_path);
    QString reason;
    if (!SaveSettings(m_path, settings, devices, &reason))
        return reason;
    m_saved = true;
    return QString();
}

} // namespace vantora
