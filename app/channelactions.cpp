#include "app/channelactions.h"

#include "core/userview.h"
#include "i18n/texts.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverstate.h"
#include "ui/channeltreemodel.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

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
    LoadBouquetList(context, BaseUrl(context) + QStringLiteral("web/getallservices"), reportCount);
}

void ChannelActions::LoadBouquetList(const RequestContext& context, const QString& url, bool reportCount)
{
    ClearBouquetList();
    const std::optional<QByteArray> body = ReceiverGetBytes(context, url);
    // A failed request has put "Error: " and its number into the status bar;
    // a count of 0 over it would read as a receiver without channels.
    const bool requestFailed = !body;

    BouquetParse parsed = ParseBouquetList(body ? QByteArrayView(*body) : QByteArrayView());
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

} // namespace vantora
