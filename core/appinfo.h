#pragma once

#include <QString>

namespace vantora {

// Version texts of this build. They are shown in the about window, sent as the
// HTTP user agent and compared with the update server's version file.
inline constexpr char AppVersion[] = "18.4";
inline constexpr char AppBuild[] = "Build: 0820";
inline constexpr char AppBuildStamp[] = "201804082030";
inline constexpr char AppName[] = "Vantora";

// Directory that holds the settings file, always ending in "/". Set once at
// start-up by the application (see ComputeProgramDir) before any thread starts.
QString ProgramDir();
void SetProgramDir(const QString& dir);

// The directory part of the executable path, up to and including the last "/".
// An executable lying directly in "/tmp/" keeps its files in the working
// directory instead, since "/tmp" is shared and cleaned by the system.
QString ComputeProgramDir(const QString& executablePath, const QString& workingDir);

} // namespace vantora
