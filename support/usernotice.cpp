#include "support/usernotice.h"

#include "core/userview.h"
#include "i18n/texts.h"

namespace vantora {

void TellChooseEntry(UserView& view)
{
    view.SetStatusText(Text(TextChooseEntry));
    view.ShowMessage(Text(TextChooseEntry), MessageIcon::Information);
}

} // namespace vantora
