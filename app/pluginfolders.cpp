/*
 * Two checks on the program's folder before Qt loads from it: one lists the Qt configuration and
 * plugin names found there when the folder is not private, the other drops that folder from a list
 * of plugin folders.
 */
#include "app/pluginfolders.h"

#include "platform/ownedfiles.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace vantora {

QStringList QtFilesOthersMayHavePlanted(const QString& programFolder)
{
    if (programFolder.isEmpty()
        || platform::CheckFolder(programFolder, true).Trust == platform::FolderTrust::Private)
        return {};
    // What Qt reads from the program's folder before the first window: its
    // configuration and the plugin kinds loaded while the application object
    // is made.
    static constexpr std::array Names { "qt.conf", "qt6.conf", "platforms", "platformthemes",
        "platforminputcontexts", "styles", "xcbglintegrations", "egldeviceintegrations", "generic",
        "wayland-shell-integration", "wayland-decoration-client", "wayland-graphics-integration-client",
        "iconengines", "imageformats" };
    const QDir folder(programFolder);
    QStringList found;
    for (const char* name : Names) {
        const QFileInfo entry(folder, QLatin1String(name));
        // A link whose target is gone fails exists() but is still reported, because isSymLink() is
        // true for it.
        if (entry.exists() || entry.isSymLink())
            found.append(entry.absoluteFilePath());
    }
    return found;
}

QStringList PluginFoldersWithoutProgram(
    const QStringList& folders, const QString& programFolder, const QString& qtPluginFolder)
{
    const QString program = QDir::cleanPath(programFolder);
    // Cleaned paths make "/opt/app/" and "/opt/app" equal; when the program folder is Qt's own
    // plugin folder, nothing is dropped.
    if (program.isEmpty() || program == QDir::cleanPath(qtPluginFolder))
        return folders;
    QStringList kept;
    for (const QString& folder : folders) {
        if (QDir::cleanPath(folder) != program)
            kept.append(folder);
    }
    return kept;
}

} // namespace vantora
