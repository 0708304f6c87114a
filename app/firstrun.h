#pragma once

namespace vantora {

class ReceiverSetupView;
class UserView;

// Connect with an empty device list: the form for the first receiver opens,
// and the status bar says what to enter. UI thread only.
void AskForFirstReceiver(ReceiverSetupView& setup, UserView& view);

} // namespace vantora
