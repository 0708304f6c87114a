#pragma once

namespace vantora {

class UserView;

// Tells the user that an operation needs a receiver and none is chosen: the
// request to choose one from the device list goes into the status bar, then
// into a message box. UI thread only (the message box), or a view that hands
// both over to it in order, as a request's view does.
void TellChooseEntry(UserView& view);

} // namespace vantora
