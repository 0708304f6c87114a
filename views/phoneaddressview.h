#pragma once

#include <QStringList>

namespace vantora {

// The window that shows the phone view's address and its code. UI thread only.
class PhoneAddressView
{
public:
    virtual ~PhoneAddressView() = default;

    // Shows the addresses, the first one chosen, and comes to the front.
    virtual void Present(const QStringList& urls) = 0;
    // Closes the window; the view is off.
    virtual void Withdraw() = 0;
    // Captions again in the current language.
    virtual void Relabel() = 0;
};

} // namespace vantora
