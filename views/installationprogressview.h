#pragma once

#include <QString>

namespace vantora {

// The progress of an installation check as the user sees it: a bar, the
// quarter in words and Cancel. Its Cancel reaches the application as the
// dialog's signal cancelRequested. UI thread only.
class InstallationProgressView
{
public:
    virtual ~InstallationProgressView() = default;

    // A check started: the dialog opens, empty.
    virtual void Open() = 0;
    // `done` of `total` steps, and what is being done.
    virtual void ShowProgress(int done, int total, const QString& words) = 0;
    // The last step (zapping back): the bar full, the words left.
    virtual void ShowAlmostDone() = 0;
    // The check ended: the dialog goes.
    virtual void Close() = 0;
};

} // namespace vantora
