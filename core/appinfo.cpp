#include "core/appinfo.h"

namespace vantora {

namespace {
QString& ProgramDirStorage()
{
    static QString dir;
    return dir;
}
} // namespace

QString ProgramDir()
{
    return ProgramDirStorage();
}

void SetProgramDir(const QString& dir)
{
    ProgramDirStorage() = dir;
}

QString ComputeProgramDir(const QString& executablePath, const QString& workingDir)
{
    const qsizetype slash = executablePath.lastIndexOf(QLatin1Char('/'));
    QString dir = slash >= 0 ? executablePath.left(slash + 1) : QString();
    if (dir == QLatin1String("/tmp/") || dir.isEmpty()) {
        dir = workingDir;
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
    }
    return dir;
}

} // namespace vantora
