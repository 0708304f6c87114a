#include "receiver/boxcommand.h"

namespace vantora {

// Not sending anything yet: the receiver commands are still to come.
void SendBoxCommand(const RequestContext&, int, int)
{ }

} // namespace vantora
