#pragma once

#include "core/appsettings.h"
#include "core/deviceprofile.h"
#include "i18n/texts.h"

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
// Every group named by ASCII digits alone is a receiver, taken in the order of
// the numbers' values ("007" is 7, after "3"); of two groups with the same
// value the first one counts. "Receiver" names a group number and comes back
// as that receiver's place in the list.
// The "Options" group may stand anywhere; of each of its keys the first line
// counts, also across several such groups. Reconnect, Tone and SpeakEvents are
// on for any number but 0; a PhonePort that is no port number reads as the
// default, a ToneMode other than "Pitch" (in any case) as "HotterColder".
// Latitude, Longitude, Declination and DishOffset are decimal numbers with "."
// (anything else, or a number out of range, reads as unset); Satellite is
// taken as written.
// `recognised`, when given, tells whether the text held any group the program
// knows ("Main", "Options" or a receiver).
SettingsContent ParseSettings(const QByteArray& bytes, bool* recognised = nullptr);

// The exact bytes the settings file is written with: UTF-8 with the byte-order
// mark on a line of its own, " = " between key and value, LF line ends, no
// blank lines. "Receiver" and the receivers, numbered from 0, are written
// whenever there is at least one receiver. The "Options" group comes last,
// and only when an option differs from its default; the pointing keys in it
// only when set, numbers with up to six decimals.
QByteArray FormatSettings(const AppSettings& settings, const DeviceList& devices);

// Where the settings file lives: an installed copy keeps it in the user's
// configuration folder (also when run as root, who could write beside the
// program); any other copy beside the executable when that folder is the
// user's own, nobody else may write it or a folder above it, and it can be
// written; else in the configuration folder too. The configuration folder is
// checked the same way: when it belongs to another user (root started with a
// user's HOME) or others may write it, there is no settings file this run.
struct SettingsPlace
{
    // The settings file, in the folder's real path; empty when no folder
    // could be trusted.
    QString Path;
    // The writable folder beside the program, when it was passed over because
    // others could put files in it.
    QString RefusedFolder;
    // The configuration folder, when it could not be trusted.
    QString UntrustedFolder;
};
SettingsPlace ResolveSettingsPlace(
    const QString& programDir, const QString& userConfigDir, bool installedCopy = false);
QString ResolveSettingsPath(
    const QString& programDir, const QString& userConfigDir, bool installedCopy = false);

// True when the executable in `executableDir` is an installed copy: the
// install step puts a marker file at a fixed place relative to the program
// ("../share/vantora/installed" beside "bin", "../Resources/installed" in the
// app bundle). Build folders and unpacked folders have none.
bool IsInstalledCopy(const QString& executableDir);

// The settings place and path of this run as the program computes them at
// start-up; need the application object.
SettingsPlace DefaultSettingsPlace();
QString DefaultSettingsPath();

// Reads the file at `path` (an absent or unreadable file, a link, a pipe or
// another user's file in its place give the defaults)
// and switches the texts to the saved language; an unknown language becomes
// "Deutsch". Without a file the language is the system's (SystemLanguage).
SettingsContent LoadSettings(const QString& path);

// Writes the whole file at `path`. The old file is replaced only once the new
// one is completely on disk, and the file is readable by its owner only, since
// it holds receiver passwords. False when nothing could be written; `reason`
// then says why.
bool SaveSettings(
    const QString& path, const AppSettings& settings, const DeviceList& devices, QString* reason = nullptr);

// The settings file of one run. A file that exists but cannot be read, is no
// ordinary file of the user's, or holds text without any group the program
// knows, is never written over in that run: it may hold receivers the program could not see. The run's first
// save keeps the file found before it as "<file>.bak".
class SettingsFile
{
public:
    SettingsFile() = default;
    explicit SettingsFile(QString path)
        : m_path(std::move(path))
    { }

    // A run without a settings file: its folder, `folder`, could not be
    // trusted. Loads the defaults, reports the folder, never writes.
    static SettingsFile Refused(QString folder);

    const QString& Path() const { return m_path; }

    // As LoadSettings; also notes whether the file could be read.
    SettingsContent Load();
    // The file exists but Load could not read it, or found nothing in it the
    // program knows; the run does not write it.
    bool Unreadable() const { return m_problem != TextKeyCount; }
    // What the user is told about such a file, with its path; empty otherwise.
    QString Problem() const;

    // Writes the file; the empty text when it was written, otherwise why not.
    // A backup that cannot be made is reported on standard error and does not
    // stop the save: the settings themselves matter more than the old copy.
    QString Save(const AppSettings& settings, const DeviceList& devices);

private:
    QString m_path;
    TextKey m_problem = TextKeyCount;
    bool m_saved = false;
    bool m_refused = false;
};

} // namespace vantora
