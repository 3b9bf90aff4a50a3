#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>

#include <qcoro/qcorotask.h>

#include <optional>

// The state of the parents' assessment request form and its save. The request stays in the
// local database; nothing sends it anywhere.
class EvaluationBookingScreenController : public QObject
{
    Q_OBJECT
public:
    static const QString kMissingParent;
    static const QString kMissingMoment;
    // How long a date may lie ahead, from now.
    static constexpr qint64 kLatestAheadSeconds = 7776000;

    EvaluationBookingScreenController(std::optional<int> parentId, QString franchiseId,
                                      std::optional<QString> playerSlug = std::nullopt,
                                      std::optional<QString> playerName = std::nullopt, QObject *parent = nullptr);

    // The child line of the summary card; none hides the card.
    const std::optional<QString> &playerSummary() const { return m_playerSummary; }
    const QString &notes() const { return m_notes; }
    void setNotes(const QString &notes) { m_notes = notes; }
    const std::optional<QDateTime> &preferredAt() const { return m_preferredAt; }
    bool saving() const { return m_saving; }

    // The first and last day the date picker offers, and the day it starts at.
    static QDate firstPickableDate();
    static QDate lastPickableDate();
    // A picked day at the hour and minute already chosen, else those of now.
    void applyPickedDate(QDate date);
    // The chosen day, else today, at the picked hour and minute.
    void applyPickedTime(QTime time);

    // Writes the request; the outcome arrives through the signals. Ignored while a save runs.
    void save();

signals:
    void preferredAtChanged();
    void savingChanged(bool saving);
    // A message for the user; the form stays open.
    void message(const QString &text);
    // The request was written: the form closes.
    void saved();

private:
    static QCoro::Task<> runSave(QPointer<EvaluationBookingScreenController> self, QString franchiseId,
                                 QString notes, qint64 parentId, QString preferred);
    std::optional<QString> buildPlayerSummary() const;
    std::optional<QString> buildPlayerNoteLine() const;
    void setPreferredAt(const QDateTime &moment);
    void setSaving(bool saving);

    std::optional<int> m_parentId;
    QString m_franchiseId;
    std::optional<QString> m_playerSlug;
    std::optional<QString> m_playerName;
    std::optional<QString> m_playerSummary;
    QString m_notes;
    std::optional<QDateTime> m_preferredAt;
    bool m_saving = false;
    bool m_saved = false;
};
