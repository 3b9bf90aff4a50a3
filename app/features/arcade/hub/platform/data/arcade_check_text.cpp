/*
 * Turns the per-language tables of C strings into Qt value lists and keeps the joined results for
 * the life of the process. checkTexts() and earlierTexts() convert rows one to one in table order;
 * catalogue() and all() call the language functions once, on first use, and then return the same
 * list by reference. The row types hold fixed-size arrays, so the converted lists have fixed
 * lengths too.
 */
#include "features/arcade/hub/platform/data/arcade_check_text.h"

#include <algorithm>

namespace arcade_check_tables {

QList<ArcadeCheckText> checkTexts(const QString &language, std::span<const CheckTextRow> rows)
{
    QList<ArcadeCheckText> texts;
    for (const CheckTextRow &row : rows) {
        // The row has no language of its own, so it comes from the argument; the two empty braces
        // are the questions and matches filled below.
        ArcadeCheckText entry{QString::fromUtf8(row.id), language, QString::fromUtf8(row.title),
                              QString::fromUtf8(row.text), row.level, {}, {}};
        for (const auto &question : row.questions) {
            // Position carries the meaning, so the array order must survive: field 0 is the
            // prompt, 1 the correct answer, 2 to 4 the wrong ones.
            QStringList fields;
            for (const char *field : question)
                fields.append(QString::fromUtf8(field));
            entry.questions.append(fields);
        }
        for (const auto &match : row.matches) {
            QStringList words;
            for (const char *word : match)
                words.append(QString::fromUtf8(word));
            entry.matches.append(words);
        }
        texts.append(entry);
    }
    return texts;
}

QList<ArcadeEarlierCheckText> earlierTexts(const QString &language, std::span<const EarlierTextRow> rows)
{
    QList<ArcadeEarlierCheckText> texts;
    for (const EarlierTextRow &row : rows) {
        ArcadeEarlierCheckText entry{QString::fromUtf8(row.passageId), language, QString::fromUtf8(row.title),
                                     QString::fromUtf8(row.text), row.level, {}};
        for (const EarlierQuestionRow &question : row.questions) {
            QStringList options;
            for (const char *option : question.options)
                options.append(QString::fromUtf8(option));
            entry.questions.append({QString::fromUtf8(question.id), QString::fromUtf8(question.skill),
                                    QString::fromUtf8(question.prompt), options, QString::fromUtf8(question.answer)});
        }
        texts.append(entry);
    }
    return texts;
}

} // namespace arcade_check_tables

const QList<ArcadeCheckText> &ArcadeCheckText::catalogue()
{
    static const QList<ArcadeCheckText> entries = [] {
        const QList<ArcadeCheckText> english = arcade_check_tables::english();
        const QList<ArcadeCheckText> afrikaans = arcade_check_tables::afrikaans();
        QList<ArcadeCheckText> all;
        // Looping over levels first puts the level 2 Afrikaans entries after the level 2 English
        // ones and before level 3. An entry with a level outside 1 to 5 would be left out.
        for (int level = 1; level <= 5; ++level) {
            for (const QList<ArcadeCheckText> *language : {&english, &afrikaans}) {
                std::copy_if(language->cbegin(), language->cend(), std::back_inserter(all),
                             [level](const ArcadeCheckText &entry) { return entry.level == level; });
            }
        }
        return all;
    }();
    return entries;
}

const QList<ArcadeEarlierCheckText> &ArcadeEarlierCheckText::all()
{
    // All English entries come first here, with no grouping by level.
    static const QList<ArcadeEarlierCheckText> entries =
        arcade_check_tables::englishEarlier() + arcade_check_tables::afrikaansEarlier();
    return entries;
}
