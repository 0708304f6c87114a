#include "receiver/requestcontext.h"

#include "core/userview.h"

namespace vantora {

void ShowStatus(const RequestContext& context, const QString& text)
{
    if (context.View)
        context.View->SetStatusText(text);
}

} // namespace vantora
