#pragma once

// Driving the real windows from a test as a user would.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vantora::testing {

// Picks line `row` of a selector as the user does: in its open list.
inline void PickReceiver(QComboBox* selector, int row)
{
    selector->showPopup();
    QAbstractItemView* list = selector->view();
    QTRY_VERIFY(list->isVisible());
    list->setCurrentIndex(list->model()->index(row, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
}

// Runs `handle` on the next message box that opens, from inside its own loop,
// unless `owner` is gone by then.
inline void OnNextMessageBox(QObject* owner, std::function<void(QMessageBox*)> handle)
{
    QTimer::singleShot(0, owner, [owner, handle = std::move(handle)]() mutable {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            handle(box);
        else
            OnNextMessageBox(owner, std::move(handle));
    });
}

// Waits until nothing the application's windows started waits for the
// network any more, its last texts and boxes shown; false after `limitMs`.
template <class App> bool WaitForRequests(const App& app, int limitMs = 30000)
{
    return QTest::qWaitFor([&] { return !app.Requests()->AnyPending(); }, limitMs);
}

} // namespace vantora::testing
