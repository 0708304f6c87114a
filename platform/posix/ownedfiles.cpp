#include "platform/ownedfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantora::platform {

namespace {

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool OthersMayWrite(const struct stat& info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The real path of an existing folder, every link resolved; empty when it
// cannot be resolved.
QByteArray RealPath(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return QByteArray();
    QByteArray result(real);
    std::free(real);
    return result;
}

// The folders above `real` (a resolved path), from the nearest one up to "/".
QList<QByteArray> FoldersAbove(const QByteArray& real)
{
    QList<QByteArray> above;
    QByteArray path = real;
    while (path.size() > 1) {
        const qsizetype slash = path.lastIndexOf('/');
        path = slash > 0 ? path.left(slash) : QByteArray("/");
        above.append(path);
    }
    return above;
}

// A folder above the one checked: the user's or the system's, and shared
// only with the sticky bit, which keeps others from renaming what is not
// theirs.
FolderTrust TrustAbove(const QByteArray& folder)
{
    struct stat info = {};
    if (::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return FolderTrust::Shared;
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return FolderTrust::Foreign;
    if (OthersMayWrite(info) && (info.st_mode & S_ISVTX) == 0)
        return FolderTrust::Shared;
    return FolderTrust::Private;
}

FolderTrust TrustOfChain(const QByteArray& real)
{
    for (const QByteArray& above : FoldersAbove(real)) {
        if (const FolderTrust trust = TrustAbove(above); trust != FolderTrust::Private)
            return trust;
    }
    return FolderTrust::Private;
}

// Makes the folders of `path` that are missing, for the owner only. A name
// that someone else made in the meantime is accepted only as a private
// folder of this user's.
bool MakeFolders(const QByteArray& path, QString* reason)
{
    struct stat info = {};
    if (::lstat(path.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        if (!S_ISLNK(info.st_mode) || ::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            if (reason)
                *reason = ErrorText(ENOTDIR);
            return false;
        }
        return true;
    }
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !MakeFolders(path.left(slash), reason))
        return false;
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && !OthersMayWrite(info))
        return true;
    if (reason)
        *reason = ErrorText(error);
    return false;
}

} // namespace

bool MakePrivateFolders(const QString& folder, QString* reason)
{
    return MakeFolders(QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())), reason);
}

FolderCheck CheckFolder(const QString& folder, bool systemMayOwn)
{
    const QByteArray wanted = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    QByteArray real = RealPath(wanted);
    FolderCheck check;
    if (!real.isEmpty()) {
        struct stat info = {};
        if (::stat(real.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return check;
        const bool owned = info.st_uid == ::geteuid() || (systemMayOwn && info.st_uid == 0);
        if (!owned)
            check.Trust = FolderTrust::Foreign;
        else if (OthersMayWrite(info))
            check.Trust = FolderTrust::Shared;
        else
            check.Trust = TrustOfChain(real);
    } else {
        // Missing: the nearest folder above that exists must be safe to make
        // it in, and the folder is then made below that real path.
        QByteArray existing = wanted;
        QByteArray rest;
        while (real.isEmpty() && existing.size() > 1) {
            const qsizetype slash = existing.lastIndexOf('/');
            rest = existing.mid(slash) + rest;
            existing = slash > 0 ? existing.left(slash) : QByteArray("/");
            real = RealPath(existing);
        }
        if (real.isEmpty())
            return check;
        check.Trust = TrustAbove(real);
        if (check.Trust == FolderTrust::Private)
            check.Trust = TrustOfChain(real);
        if (check.Trust == FolderTrust::Private)
            check.Trust = FolderTrust::Missing;
        real = (real == "/" ? QByteArray() : real) + rest;
    }
    if (check.Trust == FolderTrust::Private || check.Trust == FolderTrust::Missing) {
        check.Path = QFile::decodeName(real);
        if (!check.Path.endsWith(QLatin1Char('/')))
            check.Path += QLatin1Char('/');
    }
    return check;
}

bool IsProtectedFile(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && (info.st_uid == ::geteuid() || info.st_uid == 0) && !OthersMayWrite(info);
}

FileRead ReadOwnFile(const QString& path, QByteArray* bytes, QString* reason)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a pipe at the file's place cannot hold the open.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // A file where a folder of the path should be: no such file either.
        if (error == ENOENT || error == ENOTDIR)
            return FileRead::Missing;
        if (error == ELOOP || error == EMLINK)
            return FileRead::NotOwnFile;
        if (reason)
            *reason = ErrorText(error);
        return FileRead::Failed;
    }
    struct stat info = {};
    FileRead result = FileRead::Read;
    if (::fstat(fd, &info) != 0) {
        if (reason)
            *reason = ErrorText(errno);
        result = FileRead::Failed;
    } else if (S_ISDIR(info.st_mode)) {
        if (reason)
            *reason = ErrorText(EISDIR);
        result = FileRead::Failed;
    } else if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        result = FileRead::NotOwnFile;
    }
    if (result == FileRead::Read) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        QByteArray content;
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                if (reason)
                    *reason = ErrorText(errno);
                result = FileRead::Failed;
                break;
            }
            if (got == 0)
                break;
            content.append(buffer, got);
        }
        if (result == FileRead::Read)
            *bytes = std::move(content);
    }
    ::close(fd);
    return result;
}

bool ReplaceOwnFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? target.left(slash) : QByteArray("/");
    if (!MakeFolders(folder, reason))
        return false;
    QByteArray temporary = folder + "/." + target.mid(slash + 1) + ".XXXXXX";
    // A new name of our own, readable by the owner only; made exclusively, so
    // nothing planted under that name is opened.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        if (reason)
            *reason = ErrorText(errno);
        return false;
    }
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        if (reason)
            *reason = ErrorText(error);
        return false;
    };
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return fail(put < 0 ? errno : ENOSPC);
        written += put;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        if (reason)
            *reason = ErrorText(error);
        return false;
    }
    // The rename replaces whatever name stands at `path` (a link too), never
    // what a link points to.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        if (reason)
            *reason = ErrorText(error);
        return false;
    }
    return true;
}

} // namespace vantora::platform
