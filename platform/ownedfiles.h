#pragma once

#include <QByteArray>
#include <QString>

namespace vantora::platform {

// Files the program reads and writes in its own name (settings, their backup,
// the lock) may only come from places nobody else can change: another local
// user who could put a file or a link there could make the program run their
// program, or make it write over one of the user's own files.

enum class FolderTrust {
    // Exists, and only this user can change it or any folder above it.
    Private,
    // Does not exist yet; the nearest folder above it that exists is private,
    // so it can be made safely.
    Missing,
    // Others may write it or a folder above it (no sticky bit spares the folder
    // itself), or it lies below another user's folder.
    Shared,
    // Belongs to another user (as for root started with a user's HOME).
    Foreign,
};

struct FolderCheck
{
    FolderTrust Trust = FolderTrust::Shared;
    // The folder with every link resolved, ending in "/": use this path from
    // then on, so that a link changed after the check leads nowhere else.
    // Empty unless Private or Missing.
    QString Path;
};

// Checks `folder` for this (effective) user. Folders above it may belong to
// the system's administrator and may be shared when their sticky bit is set
// (/tmp), since then nobody but the owner can rename what lies in them.
// `systemMayOwn` also accepts the folder itself when the administrator owns
// it (an installed module folder).
FolderCheck CheckFolder(const QString& folder, bool systemMayOwn = false);

// A regular file (no link) owned by this user or the system that neither
// group nor others may write: one that may be loaded as code.
bool IsProtectedFile(const QString& path);

enum class FileRead {
    Read,
    Missing,
    // A link, a pipe, a device or a folder, or a file of another user's.
    NotOwnFile,
    Failed,
};

// Reads the whole regular file at `path` without following a link at its
// place and without waiting on a pipe. `reason` says why not when Failed.
FileRead ReadOwnFile(const QString& path, QByteArray* bytes, QString* reason = nullptr);

// Replaces the file at `path` with `bytes` all at once, readable by its owner
// only: a new file is written beside it and renamed over the old one, so a
// link at `path` is replaced itself, never the file it points to. Folders
// missing on the way are made, for the owner only. False with the reason
// when it could not; the old file is then unchanged.
bool ReplaceOwnFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Makes the folders of `folder` that are missing, for the owner only; a name
// made by someone else in the meantime is accepted only as a private folder
// of this user's. False with the reason when it could not.
bool MakePrivateFolders(const QString& folder, QString* reason = nullptr);

} // namespace vantora::platform
