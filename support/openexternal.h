#pragma once

#include "core/deviceprofile.h"

#include <QString>

#include <optional>

namespace vantora {

// The program's online help page; new versions are downloaded from there.
inline constexpr char HelpPageUrl[] = "http://www.vantora-sat.example/vantora/";
// The donation page of the payment service, recipient and currency in the query.
inline constexpr char DonationPageUrl[]
    = "https://donate.payments.example/checkout?recipient=vantora-sat.example&currency=EUR";

// Hands `target` to the desktop's launcher so that the default application
// opens it; `kind` is always "Internet" (a web address). Returns at once and
// reports nothing, whatever the launcher does.
void OpenExternal(const QString& kind, const QString& target);

class UserView;

// Opens the selected receiver's web interface in the browser; without a
// selected receiver the user is asked to choose one.
void OpenWebInterface(const std::optional<DeviceProfile>& selected, UserView& view);

} // namespace vantora
