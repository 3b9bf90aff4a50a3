#pragma once

#include <QString>

// The canonical codes lesson content is looked up by. Story and file names reach the learner row
// in many spellings ("My Cat - Level 2.txt", "ml 51.SPL", "The Bear (Afrikaans)"); both rules are
// pure and never fail, a name that names nothing gives "".

// Upper case without white space, extension, bracketed parts or level marker ("MYCAT"). A name
// that is only a level marker or only digits gives "".
QString normalizeStorySlug(const QString &text);

// Upper case without white space, extension or bracketed parts ("ML51"); level words and numbers
// stay. With `rejectGenericStoryNames`, a placeholder such as "STORY12" gives "".
QString normalizeLessonFileCode(const QString &text, bool rejectGenericStoryNames = false);

// A placeholder story name: "STORY" followed by ASCII digits, nothing else.
bool isGenericStorySlug(const QString &slug);
