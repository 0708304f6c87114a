#pragma once

#include <QString>

namespace vantora {

enum class MessageIcon { Information, Caution, Stop };

// What the operations outside the windows may do to the user. The windows
// implement it; tests answer it from a script. Message boxes and questions carry
// the title "Vantora" unless they are given one.
class UserView
{
public:
    virtual ~UserView() = default;

    // Two blanks and the text into the main window's status bar. Safe from any thread.
    virtual void SetStatusText(const QString& text) = 0;

    // A message box with an OK button. UI thread only.
    virtual void ShowMessage(const QString& text, MessageIcon icon) = 0;

    // A message box with an OK button and its own title. UI thread only.
    virtual void ShowTitledMessage(const QString& title, const QString& text, MessageIcon icon) = 0;

    // A Yes/No question; true for Yes. UI thread only.
    virtual bool AskQuestion(const QString& text, MessageIcon icon) = 0;

    // Puts the current language's "Connect" on the Connect/Stop button. Safe
    // from any thread.
    virtual void ShowConnectCaption() = 0;

    // A file requester for opening one file, starting in `directory` and
    // proposing the files matching `filter` (all files when empty); the chosen
    // path, or the empty text when cancelled. UI thread only.
    virtual QString ChooseFile(const QString& title, const QString& directory, const QString& filter) = 0;

    // A file requester for saving one file, proposing `proposedPath` and the
    // files matching `filter`; the chosen path, or the empty text when
    // cancelled. UI thread only.
    virtual QString ChooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter)
        = 0;
};

} // namespace vantora
