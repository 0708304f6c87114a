#pragma once

#include <QObject>
#include <QString>

namespace vantora {

// The program's parts that bring large libraries of their own (the tone: Qt
// Multimedia and the sound server's; the phone view: the web server and the
// QR code library) are modules, loaded when first switched on, so that a run
// that never uses them starts like a bare window. They come from one folder,
// found from the real program file: the installed module folder for an
// installed copy (any prefix; the bundle's PlugIns on macOS), the program's
// own folder otherwise. That folder is used only when nobody but the user
// or the system can change it: a module is code run in the user's name.
// Nothing is ever loaded from the working directory, and a module that
// fails is not looked for anywhere else.
class ModuleLoader
{
public:
    // The module files' names.
    static QString ToneModuleFile();
    static QString PhoneModuleFile();

    static QString ModuleDirectory();
    // Replaces the folder looked in; tests name the build tree's.
    static void SetModuleDirectory(const QString& directory);

    // The root object of the module of that file name, or null; why it did
    // not load goes to the log. A loaded module stays loaded.
    static QObject* Load(const QString& fileName);
    template <class Interface> static Interface* Load(const QString& fileName)
    {
        return qobject_cast<Interface*>(Load(fileName));
    }
};

} // namespace vantora
