#include "app/channelactions.h"

#include "app/applicationstate.h"
#include "app/receiverprobe.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/receiverreport.h"
#include "platform/platform.h"
#include "receiver/receiverclient.h"
#include "support/uithreadqueue.h"
#include "support/usernotice.h"
#include "views/devicelistview.h"
#include "views/measuringwindowview.h"

namespace vantora {

ChannelActions::ChannelActions(MeasuringWindowView& window, DeviceListView& devices,
    const ApplicationState& state, std::function<RequestContext()> makeContext)
    : m_window(window)
    , m_devices(devices)
    , m_state(state)
    , m_makeContext(std::move(makeContext))
{ }

void ChannelActions::ReloadBouquetList()
{
    ReloadBouquetList(m_makeContext());
}

void ChannelActions::ReloadBouquetList(const RequestContext& context, const QString& waiting)
{
    if (!context.Profile) {
        if (context.View) {
            TellChooseEntry(*context.View);
        }
        return;
    }
    if (!RunOnUiThreadAndWait([this] { ClearChannelTree(); }, context.Cancel.get()))
        return;
    if (EvaluateResult(context, false) == ProbeResult::Stop)
        return;
    if (!waiting.isEmpty() && context.View)
        context.View->SetStatusText(waiting);
    LoadBouquetList(context, true);
}

void ChannelActions::LoadBouquetList(const RequestContext& context, bool reportCount)
{
    LoadBouquetList(context, QStringLiteral("web/getallservices"), reportCount);
}

void ChannelActions::LoadBouquetListIfEmpty(const RequestContext& context)
{
    // The tree decides, not the list behind it.
    bool empty = false;
    if (RunOnUiThreadAndWait([&] { empty = !m_treeFilled; }, context.Cancel.get()) && empty)
        LoadBouquetList(context, false);
}

void ChannelActions::LoadBouquetList(const RequestContext& context, const QString& path, bool reportCount)
{
    const std::atomic<bool>* cancel = context.Cancel.get();
    if (!RunOnUiThreadAndWait([this] { ClearBouquetList(); }, cancel))
        return;
    const ReceiverReply reply = RequestReceiver(context, path);
    if (reply.Kind == ReplyKind::Cancelled)
        return;
    // A failed request stops measuring and puts "Error: " and its number into
    // the status bar; a count of 0 over it would read as a receiver without
    // channels. A partial body is never read.
    const bool requestFailed = !ReportFailedReply(context, reply);

    BouquetParse parsed = ParseBouquetList(requestFailed ? QByteArrayView() : QByteArrayView(reply.Body));
    if (parsed.Error != 0) {
        if (context.View)
            context.View->SetStatusText(
                Text(TextBouquetXmlFaulty) + QStringLiteral("   (") + QString::number(parsed.Error) + u')');
        return;
    }
    const int count = CountBouquetItems(parsed.Bouquets);
    if (!RunOnUiThreadAndWait(
            [&] {
                m_list = std::move(parsed.Bouquets);
                m_window.ShowChannels(m_list);
                m_treeFilled = !m_list.isEmpty();
            },
            cancel))
        return;
    if (reportCount && !requestFailed && context.View)
        context.View->SetStatusText(QString::number(count) + u' ' + Text(TextBouquetItems));

    RunOnUiThreadAndWait(
        [this] {
            if (!m_state.Delivery.Chosen() && !m_vlcPath.isEmpty()) {
                ChannelDelivery streaming = m_state.Delivery;
                streaming.Streaming = true;
                m_window.ShowDelivery(streaming);
            }
        },
        cancel);
}

void ChannelActions::ClearBouquetList()
{
    ClearChannelTree();
    m_list.clear();
}

void ChannelActions::ClearChannelTree()
{
    m_window.ShowChannels({});
    m_treeFilled = false;
}

void ChannelActions::ZapOrStream(const ServiceEntry& channel)
{
    static_cast<void>(ZapOrStream(PlanZap(channel), m_makeContext()));
}

ZapPlan ChannelActions::PlanZap(const ServiceEntry& channel) const
{
    // A copy, so that nothing done to the tree meanwhile can touch it.
    return ZapPlan { channel, m_state.Delivery.Zaps(), m_state.Delivery.Streaming, m_state.General.VlcPath };
}

ZapOutcome ChannelActions::ZapOrStream(const ZapPlan& plan, const RequestContext& context)
{
    const ServiceEntry& entry = plan.Entry;
    ZapOutcome outcome;
    if (plan.Zap && !entry.Reference.isEmpty()) {
        // Named only once the receiver took it: a refused or failed zap says
        // why instead, and nothing is streamed from a receiver that failed.
        if (!ReportFailedZap(context, RequestReceiver(context, ZapPath(entry.Reference))))
            return outcome;
        outcome.Zapped = true;
        if (context.View)
            context.View->SetStatusText(Text(TextCurrentChannel) + entry.Name);
    }

    if (!plan.Streaming) {
        // The receiver now shows another channel; a player still running
        // plays what the receiver gives it, or nothing.
        if (outcome.Zapped)
            m_player->store(0);
        return outcome;
    }
    if (!context.Profile) {
        if (context.View)
            context.View->SetStatusText(Text(TextChooseEntry));
        return outcome;
    }
    if (plan.VlcPath.isEmpty() || context.Profile->VlcPort.isEmpty()) {
        if (context.View)
            context.View->SetStatusText(Text(TextVlcSettingsMissing));
        return outcome;
    }
    if (entry.Reference.isEmpty())
        return outcome; // a marker
    // Plain HTTP and no credentials: the receiver streams without them, and a
    // password in a process's arguments is readable by every local user.
    const QString url = StreamUrl(*context.Profile, entry.Reference);
    if (url.isEmpty()) {
        if (context.View)
            context.View->SetStatusText(Text(TextAddressInvalid));
        return outcome;
    }
    if (context.View)
        context.View->SetStatusText(Text(TextStartingVlc) + QStringLiteral(" >>> ") + entry.Name);
    const platform::Command vlc = platform::VlcCommand(plan.VlcPath, url);
    RunOnUiThreadAndWait(
        [&] {
            const std::uint64_t number = ++m_playersStarted;
            // A player closed by the user frees the tuner; a player started
            // later is not ended by the earlier one's end.
            const auto ended = [player = m_player, number] {
                std::uint64_t running = number;
                player->compare_exchange_strong(running, 0);
            };
            // Marked before the start, so that a player ending at once is seen.
            const std::uint64_t before = m_player->exchange(number);
            if (platform::StartDetachedWatched(vlc, ended))
                outcome.PlayerStarted = true;
            else
                m_player->store(before);
        },
        context.Cancel.get());
    return outcome;
}

void ChannelActions::SearchVlcPath()
{
    const RequestContext context = m_makeContext();
    if (!context.View)
        return;
    const QString chosen = context.View->ChooseFile(
        QStringLiteral("Vantora"), platform::VlcSearchDirectory(), platform::VlcSearchFilter());
    m_vlcPath = chosen;
    if (!chosen.isEmpty())
        m_devices.ShowVlcPath(chosen);
}

} // namespace vantora
