#include "platform/ownedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// For systems without a port: folders are taken as the user's own, files are
// read and written through Qt.
namespace vantora::platform {

FolderCheck CheckFolder(const QString& folder, bool)
{
    const QFileInfo info(folder);
    QString path = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return { info.isDir() ? FolderTrust::Private : FolderTrust::Missing, path };
}

bool IsProtectedFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

FileRead ReadOwnFile(const QString& path, QByteArray* bytes, QString* reason)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileRead::Missing;
    if (info.isSymLink() || !info.isFile())
        return FileRead::NotOwnFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return FileRead::Failed;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = file.errorString();
        return FileRead::Failed;
    }
    return FileRead::Read;
}

bool ReplaceOwnFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (reason)
            *reason = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool MakePrivateFolders(const QString& folder, QString*)
{
    return QDir().mkpath(folder);
}

} // namespace vantora::platform
