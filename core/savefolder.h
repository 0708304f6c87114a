#pragma once

#include <QString>

namespace vantora {

// The folder a file requester proposes for a report or a log: `documents`
// when that folder exists, else `home`. The system names a documents folder
// even where none was ever made, and a requester given a missing folder
// falls back to the working directory.
QString SaveFolder(const QString& documents, const QString& home);

// SaveFolder of the user's documents folder and home.
QString DefaultSaveFolder();

} // namespace vantora
