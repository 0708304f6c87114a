#pragma once

#include "core/deviceprofile.h"
#include "core/options.h"
#include "receiver/bouquetlist.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace vantora {

// What the Connect/Stop button stands for.
enum class MeasuringState { Idle, Measuring };

// How a click on a channel reaches the viewer: the options "Zap" and
// "Streaming" (at most one is on; neither until the user or a load chose
// one) and the box "Single tuner".
struct ChannelDelivery
{
    bool Zap = false;
    bool Streaming = false;
    bool SingleTuner = false;

    // The receiver is switched to the clicked channel.
    bool Zaps() const { return Zap || SingleTuner; }
    // One of the two options is chosen.
    bool Chosen() const { return Zap || Streaming; }

    friend bool operator==(const ChannelDelivery&, const ChannelDelivery&) = default;
};

// How far a signal bar fills for a number: its range 0 to 100, above it full,
// below it empty.
constexpr int BarLevel(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, 0, 100));
}

// The measuring window as the application sees it: what it is told to show and
// the few values the user sets in it. Its events reach the application as
// signals of the window that carry values. UI thread only.
class MeasuringWindowView
{
public:
    virtual ~MeasuringWindowView() = default;

    // The receiver the selector shows, as its place in the device list;
    // nullopt for none. The device list editing keeps the selector in step
    // with the list, which is why the window answers this.
    virtual std::optional<int> ChosenReceiver() const = 0;
    // What the device list editing changed: the selector shows the names of
    // `devices` (only lines that differ are touched), line `index` chosen
    // (none for -1 or a line outside it) or line `line` removed. None of it is
    // reported as the user's choice.
    virtual void ShowReceiverNames(const DeviceList& devices) = 0;
    virtual void ChooseReceiverQuietly(int index) = 0;
    virtual void RemoveReceiverLine(int line) = 0;

    // The settings file's "Options" group: the menu entries show them, the
    // window keeps the others. Every change comes back as the window's
    // signal optionsShown.
    virtual void SetOptions(const Options& options) = 0;

    virtual void ShowMeasuringState(MeasuringState state) = 0;
    virtual void ShowDelivery(const ChannelDelivery& delivery) = 0;
    // The channel tree shows `list`; an empty list empties it.
    virtual void ShowChannels(const BouquetList& list) = 0;
    // The values and bars look live, or greyed as old.
    virtual void ShowValuesGreyed(bool greyed) = 0;
    // The check mark of the Options entry "Phone view".
    virtual void ShowPhoneViewOn(bool on) = 0;
    // Empties the status bar if it still shows `text` as SetStatusText put it
    // there, so that a text about something over does not stay for good.
    virtual void WithdrawStatusText(const QString& text) = 0;

    // Shown, out of the task bar and in front; false when the window is not
    // shown at all.
    virtual bool BringToFront() = 0;
};

} // namespace vantora
