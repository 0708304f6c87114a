/*
 * Finds and loads plug-in modules by file name from one folder. That folder is the one given to
 * SetModuleDirectory, if any. Otherwise it is the program's own folder for a build-tree copy, or
 * the configured module folder relative to it for an installed copy. Load returns null and logs
 * why when the file is missing, the folder is not rated Private, or the file is not protected;
 * otherwise it returns the QPluginLoader's root instance.
 */
#include "app/moduleloader.h"

#include "app/settingsfile.h"
#include "platform/ownedfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QtGlobal>

#include <optional>

// Set by the build: the module files and the installed module folder relative
// to the program's.
#ifndef VANTORA_TONE_MODULE
#define VANTORA_TONE_MODULE "vantora_tone.so"
#endif
#ifndef VANTORA_PHONE_MODULE
#define VANTORA_PHONE_MODULE "vantora_phone.so"
#endif
#ifndef VANTORA_MODULE_DIR
#define VANTORA_MODULE_DIR "../lib/vantora"
#endif

namespace vantora {

namespace {

// An empty optional means no folder was chosen and ModuleDirectory works it out each call.
std::optional<QString>& ChosenDirectory()
{
    static std::optional<QString> directory;
    return directory;
}

} // namespace

QString ModuleLoader::ToneModuleFile()
{
    return QStringLiteral(VANTORA_TONE_MODULE);
}

QString ModuleLoader::PhoneModuleFile()
{
    return QStringLiteral(VANTORA_PHONE_MODULE);
}

QString ModuleLoader::ModuleDirectory()
{
    if (ChosenDirectory())
        return *ChosenDirectory();
    // The application's folder is that of the real program file, links
    // resolved, wherever it was started from.
    const QDir programDir(QCoreApplication::applicationDirPath());
    if (!IsInstalledCopy(programDir.absolutePath()))
        return programDir.absolutePath();
    // cleanPath folds the relative part, e.g. /usr/bin with ../lib/vantora gives /usr/lib/vantora.
    return QDir::cleanPath(programDir.absoluteFilePath(QStringLiteral(VANTORA_MODULE_DIR)));
}

void ModuleLoader::SetModuleDirectory(const QString& directory)
{
    ChosenDirectory() = directory;
}

QObject* ModuleLoader::Load(const QString& fileName)
{
    const QString directory = ModuleDirectory();
    const QFileInfo file(QDir(directory), fileName);
    // A relative chosen directory yields a relative path here, so the file is refused rather than
    // resolved against the working directory.
    if (!file.isAbsolute() || !file.exists()) {
        qWarning("module %s not found in %s", qUtf8Printable(fileName), qUtf8Printable(directory));
        return nullptr;
    }
    const platform::FolderCheck folder = platform::CheckFolder(directory, true);
    if (folder.Trust != platform::FolderTrust::Private || !platform::IsProtectedFile(file.absoluteFilePath())) {
        qWarning("module %s not loaded: other users may change %s", qUtf8Printable(fileName),
            qUtf8Printable(file.absoluteFilePath()));
        return nullptr;
    }
    // Loads from the path CheckFolder returned, not from the directory string it was given.
    QPluginLoader loader(folder.Path + fileName);
    if (QObject* root = loader.instance())
        return root;
    qWarning("module %s did not load: %s", qUtf8Printable(fileName), qUtf8Printable(loader.errorString()));
    return nullptr;
}

} // namespace vantora
