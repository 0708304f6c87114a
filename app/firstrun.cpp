/*
 * Sets the status text, then opens the form for adding the first receiver.
 */
#include "app/firstrun.h"

#include "core/userview.h"
#include "i18n/texts.h"
#include "views/receiversetupview.h"

namespace vantora {

void AskForFirstReceiver(ReceiverSetupView& setup, UserView& view)
{
    view.SetStatusText(Text(TextNoReceiverYet));
    setup.OpenAddReceiverForm();
}

} // namespace vantora
