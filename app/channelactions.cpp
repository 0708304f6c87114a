#include "app/channelactions.h"

#include "core/userview.h"
#include "i18n/texts.h"
#include "platform/platform.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverstate.h"
#include "ui/channeltreemodel.h"
#include "ui/devicelistwindow.h"
#include "ui/mainwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace vantora {

namespace {

// The reference goes into the zap request as the receiver wrote it, except
// for the few characters that would make the request fail (blanks, control
// characters) or cut the reference short (a fragment or a further parameter).
QString ZapReference(const QString& reference)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    QString escaped;
    escaped.reserve(reference.size());
    for (const QChar c : reference) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u == 0x7F || u == u'#' || u == u'&') {
            escaped += u'%';
            escaped += QLatin1Char(Hex[(u >> 4) & 0xF]);
            escaped += QLatin1Char(Hex[u & 0xF]);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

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
        ReceiverGet(context,
            BaseUrl(context) + QStringLiteral("web/zap?sRef=") + ZapReference(entry.Reference),
            RequestMode::Answer);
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
    const QString url = QStringLiteral("http://") + context.Profile->Address + u':' + context.Profile->VlcPort
        + u'/' + entry.Reference;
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
