#pragma once

#include "core/options.h"

#include <QString>

namespace vantora {

// The global settings as kept in the settings file's "Main" and "Options"
// groups. After start-up their live values sit in the windows' controls and
// menus; the windows hand them back as this record when the file is written.
struct AppSettings
{
    QString Language; // "Deutsch", "English", "Spanish" or "Turkish"
    int Timeout = 0; // connection time-out in seconds
    int SpeakAuto = 0; // speech starts with measuring when not 0
    int SpeakTime = 0; // pause in seconds between two spoken values
    QString VlcPath;
    int Receiver = 0; // index of the selected receiver, -1 for none
    Options OptionGroup {};

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

} // namespace vantora
