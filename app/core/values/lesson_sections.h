#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The nine sections a lesson is chosen from, in the order they are listed, resolved and played.
enum class LessonSection { eyes, perceptReading, perceptSpelling, writing, spelling, ticket, reading, practice, babe };

// All nine sections in their fixed order.
const QList<LessonSection> &lessonSections();

// The id stored in section selections, result keys and progress scopes ("eye_kinetics", ...).
QString lessonSectionId(LessonSection section);
QString lessonSectionLabel(LessonSection section);
// The section's slot among a progress record's nine done flags; not its place in the order.
int lessonSectionProgressIndex(LessonSection section);

// Exact, case-sensitive match on the stored id.
std::optional<LessonSection> lessonSectionFromId(const QString &id);
std::optional<LessonSection> lessonSectionFromProgressIndex(int progressIndex);

// The nine section ids in their fixed order.
const QStringList &lessonSectionOrder();

// The known section ids in `value` (a list of ids as QJsonArray, QVariantList or QStringList, or
// the JSON text of one), each once and in the fixed order. Only text elements count. None when
// the value is no list, its text does not decode, or it names no known section.
std::optional<QStringList> parseLessonSections(const QVariant &value);

// The sections a lesson requires: those of the parsed selection; without one, every section but
// the ticket, which joins (in its place) only when `includeTicket` is set.
QList<LessonSection> resolveLessonSections(const QVariant &selection, bool includeTicket);

// Whether every required progress slot is done. An empty requirement is never complete.
bool areLessonActivitiesComplete(const QList<bool> &done, const QList<int> &requiredProgressIndices);
