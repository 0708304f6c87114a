#pragma once

#include "receiver/bouquetlist.h"
#include "receiver/requestcontext.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vantora {

class DeviceListView;
class MeasuringWindowView;
struct ApplicationState;

// What a click on a channel asks for, as the window showed it at the click.
struct ZapPlan
{
    ServiceEntry Entry;
    bool Zap = false; // "Zap" or "Single tuner"
    bool Streaming = false;
    QString VlcPath; // the device list's VLC path field
};

// What a zap and stream did.
struct ZapOutcome
{
    bool Zapped = false; // the receiver took the zap
    bool PlayerStarted = false; // the player was started on the stream
};

// The bouquet list and what the user does with it: loading it into the main
// window's channel tree and, on a click on a channel, zapping the receiver or
// streaming the channel to VLC. Holds the list itself; the tree shows it.
// Made and read on the UI thread; the operations taking a request context may
// run on any thread (a worker's), reaching the windows only through
// RunOnUiThreadAndWait, and stop where the context is cancelled.
class ChannelActions final
{
public:
    // `makeContext` gives the request context of the moment: the selected
    // receiver (none when nothing is selected), the time-out and the view.
    // `state` is the application's: the delivery options and the VLC path
    // field as the windows last reported them.
    ChannelActions(MeasuringWindowView& window, DeviceListView& devices, const ApplicationState& state,
        std::function<RequestContext()> makeContext);

    // The "Load" button: needs a selected receiver, empties the tree, probes
    // the receiver without its state checks, then loads with the item count.
    void ReloadBouquetList();
    // The same for `context`; after a probe that lets it go on, `waiting` (if
    // any) goes into the status bar while the list is fetched.
    void ReloadBouquetList(const RequestContext& context, const QString& waiting = QString());
    // Fetches the web-interface `path`, rebuilds the list and the tree,
    // reports the number of items when `reportCount`, and preselects
    // "Streaming" when neither option is chosen and a VLC path is set.
    void LoadBouquetList(const RequestContext& context, const QString& path, bool reportCount);
    // The same for the usual "web/getallservices" of the context's receiver.
    void LoadBouquetList(const RequestContext& context, bool reportCount);
    // LoadBouquetList without the count when the tree is empty: a "Load" that
    // stopped at the probe, or a reordered device list, empties the tree but
    // keeps the list. A load that found nothing is also loaded again.
    void LoadBouquetListIfEmpty(const RequestContext& context);
    // Empties the list and the tree (another receiver was chosen).
    void ClearBouquetList();
    // Empties the tree only; the list stays (the device list was reordered).
    void ClearChannelTree();
    // True while no bouquet is held: never loaded, cleared, or nothing found.
    bool IsEmpty() const { return m_list.isEmpty(); }
    const BouquetList& Bouquets() const { return m_list; }

    // A single left click on a channel of the tree: with "Zap" (or "Single
    // tuner") switches the receiver to the channel, with "Streaming" then
    // plays its live stream in VLC. Markers do nothing.
    void ZapOrStream(const ServiceEntry& channel);
    // The first and second half of ZapOrStream: what the window says at the
    // click (UI thread), and the zap and stream for it.
    ZapPlan PlanZap(const ServiceEntry& channel) const;
    ZapOutcome ZapOrStream(const ZapPlan& plan, const RequestContext& context);
    // True from the start of the player on a stream of this receiver until
    // the player ends, a zap without streaming or ForgetPlayerStream. Any
    // thread.
    bool StreamsToPlayer() const { return m_player->load() != 0; }
    // Another receiver was chosen.
    void ForgetPlayerStream() { m_player->store(0); }
    // The ".." button beside the VLC path field: picks the VLC program with a
    // file requester; cancelling empties the setting but leaves the field.
    void SearchVlcPath();

    // The VLC path setting as loaded from the settings file or last picked.
    const QString& VlcPath() const { return m_vlcPath; }
    void SetVlcPath(const QString& path) { m_vlcPath = path; }

private:
    MeasuringWindowView& m_window;
    DeviceListView& m_devices;
    const ApplicationState& m_state;
    std::function<RequestContext()> m_makeContext;
    BouquetList m_list;
    // The tree shows bouquets (UI thread).
    bool m_treeFilled = false;
    QString m_vlcPath;
    // The number of the player started last while it streams, 0 otherwise;
    // shared with the thread that sees a player end, which may outlive us.
    std::shared_ptr<std::atomic<std::uint64_t>> m_player = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t m_playersStarted = 0;
};

} // namespace vantora
