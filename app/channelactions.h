#pragma once

#include "receiver/bouquetlist.h"
#include "receiver/requestcontext.h"

#include <QString>

#include <functional>

class QModelIndex;

namespace vantora {

class DeviceListWindow;
class MainWindow;

// The bouquet list and what the user does with it: loading it into the main
// window's channel tree and, on a click on a channel, zapping the receiver or
// streaming the channel to VLC. Holds the list itself; the tree shows it. UI
// thread only.
class ChannelActions final
{
public:
    // `makeContext` gives the request context of the moment: the selected
    // receiver (none when nothing is selected), the time-out and the view.
    ChannelActions(MainWindow& main, DeviceListWindow& devices, std::function<RequestContext()> makeContext);

    // The "Load" button: needs a selected receiver, empties the tree, probes
    // the receiver without its state checks, then loads with the item count.
    void ReloadBouquetList();
    // Fetches the web-interface `path`, rebuilds the list and the tree,
    // reports the number of items when `reportCount`, and preselects
    // "Streaming" when neither option is chosen and a VLC path is set.
    void LoadBouquetList(const RequestContext& context, const QString& path, bool reportCount);
    // The same for the usual "web/getallservices" of the context's receiver.
    void LoadBouquetList(const RequestContext& context, bool reportCount);
    // Empties the list and the tree (another receiver was chosen).
    void ClearBouquetList();
    // Empties the tree only; the list stays (the device list was reordered).
    void ClearChannelTree();
    // True while no bouquet is held: never loaded, cleared, or nothing found.
    bool IsEmpty() const { return m_list.isEmpty(); }
    const BouquetList& Bouquets() const { return m_list; }

    // A single left click on the channel tree's item at `index`: with "Zap"
    // (or "Single tuner") switches the receiver to the channel, with
    // "Streaming" then plays its live stream in VLC. Bouquets and markers do
    // nothing.
    void ZapOrStream(const QModelIndex& index);
    // The ".." button beside the VLC path field: picks the VLC program with a
    // file requester; cancelling empties the setting but leaves the field.
    void SearchVlcPath();

    // The VLC path setting as loaded from the settings file or last picked.
    const QString& VlcPath() const { return m_vlcPath; }
    void SetVlcPath(const QString& path) { m_vlcPath = path; }

private:
    MainWindow& m_main;
    DeviceListWindow& m_devices;
    std::function<RequestContext()> m_makeContext;
    BouquetList m_list;
    QString m_vlcPath;
};

} // namespace vantora
