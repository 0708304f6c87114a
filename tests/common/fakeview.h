#pragma once

#include "core/userview.h"
#include "platform/platform.h"

#include <mutex> // not QMutex: ThreadSanitizer sees the locking of std::mutex

#include <QQueue>
#include <QStringList>

namespace vantora::testing {

// A copy that shares nothing with `list`, made while the caller holds the
// lock: a copy sharing its buffer would detach later, outside the lock,
// while a writer appends.
template <class List> List Unshared(const List& list)
{
    List copy = list;
    copy.detach();
    return copy;
}

// A view that records what the program tells the user and answers questions
// from a script (No when the script is empty). Safe from any thread.
class FakeView final : public UserView
{
public:
    struct Message
    {
        QString text;
        MessageIcon icon;
        bool question;
        QString title = QStringLiteral("Vantora");
    };

    void SetStatusText(const QString& text) override
    {
        std::lock_guard lock(m_mutex);
        m_status << text;
    }
    void ShowMessage(const QString& text, MessageIcon icon) override
    {
        std::lock_guard lock(m_mutex);
        m_messages.append({ text, icon, false });
    }
    void ShowTitledMessage(const QString& title, const QString& text, MessageIcon icon) override
    {
        std::lock_guard lock(m_mutex);
        m_messages.append({ text, icon, false, title });
    }
    bool AskQuestion(const QString& text, MessageIcon icon) override
    {
        std::lock_guard lock(m_mutex);
        m_messages.append({ text, icon, true });
        return !m_answers.isEmpty() && m_answers.dequeue();
    }
    void ShowConnectCaption() override
    {
        std::lock_guard lock(m_mutex);
        ++m_connectCaptions;
    }

    // Answers file requests from a script of paths (cancelled when empty) and
    // records each as "title|directory|filter".
    QString ChooseFile(const QString& title, const QString& directory, const QString& filter) override
    {
        std::lock_guard lock(m_mutex);
        m_fileRequests << title + u'|' + directory + u'|' + filter;
        return m_files.isEmpty() ? QString() : m_files.dequeue();
    }
    // Save requests take their answers from the same script and are recorded
    // alike.
    QString ChooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter) override
    {
        return ChooseFile(title, proposedPath, filter);
    }
    void ChooseFileNext(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        m_files.enqueue(path);
    }
    QStringList FileRequests() const
    {
        std::lock_guard lock(m_mutex);
        return Unshared(m_fileRequests);
    }

    void AnswerNext(bool yes)
    {
        std::lock_guard lock(m_mutex);
        m_answers.enqueue(yes);
    }
    QStringList StatusTexts() const
    {
        std::lock_guard lock(m_mutex);
        return Unshared(m_status);
    }
    QString LastStatus() const
    {
        std::lock_guard lock(m_mutex);
        return m_status.isEmpty() ? QString() : m_status.last();
    }
    QList<Message> Messages() const
    {
        std::lock_guard lock(m_mutex);
        return Unshared(m_messages);
    }
    int ConnectCaptions() const
    {
        std::lock_guard lock(m_mutex);
        return m_connectCaptions;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_status;
    QList<Message> m_messages;
    QQueue<bool> m_answers;
    QQueue<QString> m_files;
    QStringList m_fileRequests;
    int m_connectCaptions = 0;
};

// Records the programs the program would start instead of starting them.
// Installs itself for its lifetime.
class RecordingStarter final : public platform::ProcessStarter
{
public:
    RecordingStarter() { platform::SetProcessStarter(this); }
    ~RecordingStarter() override { platform::SetProcessStarter(nullptr); }
    RecordingStarter(const RecordingStarter&) = delete;
    RecordingStarter& operator=(const RecordingStarter&) = delete;

    bool Start(const platform::Command& command) override
    {
        std::lock_guard lock(m_mutex);
        m_started.append(command);
        return true;
    }
    QList<platform::Command> Started() const
    {
        std::lock_guard lock(m_mutex);
        return Unshared(m_started);
    }

private:
    mutable std::mutex m_mutex;
    QList<platform::Command> m_started;
};

} // namespace vantora::testing
