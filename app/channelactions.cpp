#include "app/channelactions.h"

#include "app/receiverprobe.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/receiverreport.h"
#include "platform/platform.h"
#include "receiver/receiverclient.h"
#include "ui/channeltreemodel.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace vantora {

ChannelActions::ChannelActions(
    MainWindow& main, DeviceListWindow& devices, std::function<RequestContext()> makeContext)
    : m_main(main)
    , m_devices(devices)
    , m_makeContext(std::move(makeContext))
{ }

void ChannelActions::ReloadBouquetList()
{
    const RequestContext context = m_makeContext();
    if (!context.Profile) {
        if (context.View) {
            context.View->SetStatusText(Text(TextChooseEntry));
            context.View->ShowMessage(Text(TextChooseEntry), MessageIcon::Information);
        }
        return;
    }
    ClearChannelTree();
    if (EvaluateResult(context, false) == ProbeResult::Stop)
        return;
    LoadBouquetList(context, true);
}

void ChannelActions::LoadBouquetList(const RequestContext& context, bool reportCount)
{
    LoadBouquetList(context, QStringLiteral("web/getallservices"), reportCount);
}

void ChannelActions::LoadBouquetList(const RequestContext& context, const QString& path, bool reportCount)
{
    ClearBouquetList();
    const ReceiverReply reply = RequestReceiver(context, path);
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
    m_list = std::move(parsed.Bouquets);
    m_main.ChannelItems()->SetBouquets(m_list);
    if (reportCount && !requestFailed && context.View)
        context.View->SetStatusText(
            QString::number(CountBouquetItems(m_list)) + u' ' + Text(TextBouquetItems));

    if (!m_main.ZapOption()->isChecked() && !m_main.StreamingOption()->isChecked() && !m_vlcPath.isEmpty())
        m_main.StreamingOption()->setChecked(true);
}

void ChannelActions::ClearBouquetList()
{
    ClearChannelTree();
    m_list.clear();
}

void ChannelActions::ClearChannelTree()
{
    m_main.ChannelItems()->Clear();
}

void ChannelActions::ZapOrStream(const QModelIndex& index)
{
    const ServiceEntry* item = m_main.ChannelItems()->EntryAt(index);
    if (!item)
        return; // nothing, or a bouquet
    // A copy, so that nothing done to the tree meanwhile can touch it.
    const ServiceEntry entry = *item;
    const bool streaming = m_main.StreamingOption()->isChecked();
    const RequestContext context = m_makeContext();

    if ((m_main.ZapOption()->isChecked() || m_main.SingleTunerBox()->isChecked())
        && !entry.Reference.isEmpty()) {
        if (context.View)
            context.View->SetStatusText(Text(TextCurrentChannel) + entry.Name);
        // The receiver's answer tells nothing the measurement would not show.
        ReportFailedReply(context, RequestReceiver(context, ZapPath(entry.Reference)));
    }

    if (!streaming)
        return;
    if (!context.Profile) {
        if (context.View)
            context.View->SetStatusText(Text(TextChooseEntry));
        return;
    }
    const QString vlcPath = m_devices.VlcPathDisplay()->text();
    if (vlcPath.isEmpty() || context.Profile->VlcPort.isEmpty()) {
        if (context.View)
            context.View->SetStatusText(Text(TextVlcSettingsMissing));
        return;
    }
    if (entry.Reference.isEmpty())
        return; // a marker
    // Plain HTTP and no credentials: the receiver streams without them, and a
    // password in a process's arguments is readable by every local user.
    const QString url = StreamUrl(*context.Profile, entry.Reference);
    if (url.isEmpty()) {
        if (context.View)
            context.View->SetStatusText(Text(TextAddressInvalid));
        return;
    }
    if (context.View)
        context.View->SetStatusText(Text(TextStartingVlc) + QStringLiteral(" >>> ") + entry.Name);
    platform::StartDetached(platform::VlcCommand(vlcPath, url));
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
        m_devices.VlcPathDisplay()->setText(chosen);
}

} // namespace vantora
