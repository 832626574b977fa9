#pragma once

#include "store/StoreResult.h"

#include <QString>
#include <QtGlobal>
#include <vector>

namespace hmr {

class Database;
struct ConditionPhrases;
struct MessageRow;

// The whole text of the message pane for one message: five labelled header
// lines, a rule of 80 hyphens, each ending in CR LF, then the body exactly as
// stored. Empty or Null fields leave their label line with nothing after it.
QString ComposeMessageText(const MessageRow& row);

// DATE as the pane writes it, "yyyy/mm/dd hh:nn" on the 24-hour clock; a
// stored text of another shape is given back as it is.
QString MessageDateText(const QString& storedDate);

// The pane's text for the message (category, number); empty when the store
// holds no such message; or the store's error, for the caller to show.
StoreResult<QString> MessageText(Database& database, const QString& category, qint32 number);

// A part of the pane's text: its start and length in UTF-16 units.
struct PaneSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const PaneSpan&, const PaneSpan&) = default;
};

// The hits of an extraction's phrases in the pane's text of row
// (ComposeMessageText): the title phrases' in the title's value, the content
// phrases' in the body, each found as LikeHits finds them. In order, apart.
std::vector<PaneSpan> MessageHits(const MessageRow& row, const ConditionPhrases& phrases);

} // namespace hmr
