#include "support/openexternal.h"

#include "platform/platform.h"

namespace vantora {

void OpenExternal(const QString& kind, const QString& target)
{
    Q_UNUSED(kind);
    if (target.isEmpty())
        return;
    platform::StartDetached(platform::OpenUrlCommand(target));
}

} // namespace vantora
