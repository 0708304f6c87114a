#pragma once

#include "measure/alignmenttracker.h"
#include "measure/pointingsummary.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace vantora {

// What the phone page is made of: the page itself with its words, and the
// events of its stream, written from the alignment tracker on the UI thread.

// The embedded page with `words` (the page's texts by name) and the language
// code for its lang attribute put in.
QByteArray PhonePage(const QString& languageCode, const QJsonObject& words);

// The newest reading as one line of JSON: state, current, unit, distance and
// best as the view writes them, the numbers the graph and tone need, and the
// satellite check's line in the current language with its state ("right",
// "wrong", "notchecked", "" while none holds); `pointing` (PhonePointing)
// goes along as it is when it is not null.
QByteArray PhoneReadingEvent(const AlignmentTracker& tracker, AlignmentTracker::Clock::time_point now,
    const QJsonValue& pointing = QJsonValue());

// The pointing window's figures for the page's section under the graph, in
// the current language: {"title": …, "rows": [[label, value], …]}; null
// while no place is set. The sun time as SummarizePointingAt gives it.
QJsonValue PhonePointing(const PointingInput& input, const QDateTime& now, const QTimeZone& computerZone);

// The SNR of the last two minutes in the tracker's display unit, oldest first,
// as [age in ms, value or null] pairs.
QByteArray PhoneHistoryEvent(const AlignmentTracker& tracker, AlignmentTracker::Clock::time_point now);

} // namespace vantora
