#pragma once

#include "core/appsettings.h"
#include "core/deviceprofile.h"

#include <QByteArray>
#include <QString>

namespace vantora {

inline constexpr char SettingsFileName[] = "Vantora.ini";

// What the settings file holds.
struct SettingsContent
{
    AppSettings settings;
    DeviceList devices;

    friend bool operator==(const SettingsContent&, const SettingsContent&) = default;
};

// Reads the INI text of the settings file. Accepts anything: what the syntax
// does not allow is skipped. Language is taken as written; see LoadSettings.
SettingsContent ParseSettings(const QByteArray& bytes);

// The exact bytes the settings file is written with: UTF-8 with the byte-order
// mark on a line of its own, " = " between key and value, LF line ends, no
// blank lines. Profiles and "Receiver" are written only when the first
// receiver has a name.
QByteArray FormatSettings(const AppSettings& settings, const DeviceList& devices);

// Where the settings file lives: beside the executable when that folder can be
// written, else in the user's configuration folder (an installed copy in a
// system folder must still keep its settings).
QString ResolveSettingsPath(const QString& programDir, const QString& userConfigDir);

// Reads the file at `path` (an absent or unreadable file gives the defaults)
// and switches the texts to the saved language; an unknown language becomes
// "Deutsch".
SettingsContent LoadSettings(const QString& path);

// Writes the whole file at `path`. The old file is replaced only once the new
// one is completely on disk, and the file is readable by its owner only, since
// it holds receiver passwords. False when nothing could be written.
bool SaveSettings(const QString& path, const AppSettings& settings, const DeviceList& devices);

} // namespace vantora
