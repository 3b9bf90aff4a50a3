#pragma once

#include "features/help/support/yarla_help_actions.h"

#include <QList>
#include <QSet>
#include <QString>

// The actions that match a question typed in plain words (English or common Afrikaans), best
// first: +3 for each question word in the title or keywords, else +1 when in the description.
// A blank question returns every action in the given order. Never fails.
QList<YarlaScreenHelpAction> matchingYarlaGuides(const QList<YarlaScreenHelpAction> &actions, const QString &query);

// The search words of a text: lower-cased, synonyms applied, short and filler words dropped.
QSet<QString> yarlaGuideTokens(const QString &text);
