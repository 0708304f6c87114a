#include "core/savefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vantora {

QString SaveFolder(const QString& documents, const QString& home)
{
    const QFileInfo folder(documents);
    return !documents.isEmpty() && folder.isDir() ? folder.absoluteFilePath() : home;
}

QString DefaultSaveFolder()
{
    return SaveFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath());
}

} // namespace vantora
