#include "support/openexternal.h"

#include "core/userview.h"
#include "i18n/texts.h"
#include "platform/platform.h"
#include "receiver/receiverclient.h"
#include "support/usernotice.h"

namespace vantora {

void OpenExternal(const QString& kind, const QString& target)
{
    Q_UNUSED(kind);
    if (target.isEmpty())
        return;
    platform::StartDetached(platform::OpenUrlCommand(target));
}

void OpenWebInterface(const std::optional<DeviceProfile>& selected, UserView& view)
{
    if (!selected) {
        TellChooseEntry(view);
        return;
    }
    const QString url = BaseUrl(*selected);
    // A hand-edited address that could carry a user or path is never opened.
    if (url.isEmpty()) {
        view.SetStatusText(Text(TextAddressInvalid));
        return;
    }
    OpenExternal(QStringLiteral("Internet"), url);
}

} // namespace vantora
