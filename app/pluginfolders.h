#pragma once

#include <QString>
#include <QStringList>

namespace vantora {

// Qt reads a configuration file (qt.conf, qt6.conf) and looks for plugins
// (the platform, its theme, styles, …) in the program's own folder while the
// application object is being made, before the program can say otherwise.
// In a folder that others may write, anything of theirs under those names
// would run in the user's name. The names of that kind found beside the
// program when others may change its folder; empty otherwise.
QStringList QtFilesOthersMayHavePlanted(const QString& programFolder);

// Qt's plugin folders without the program's own, unless that is Qt's plugin
// folder itself: later plugins (image formats, icon engines) come only from
// where Qt or the user (QT_PLUGIN_PATH) put them.
QStringList PluginFoldersWithoutProgram(
    const QStringList& folders, const QString& programFolder, const QString& qtPluginFolder);

} // namespace vantora
