#pragma once

#include "features/family/public/registration/registration_models.h"

#include <QString>
#include <QVariant>

// What an autofill run did in the form's page.
struct AutofillExecutionResult
{
    int filledFields = 0;
    int attemptedFields = 0;

    bool operator==(const AutofillExecutionResult &) const = default;
};

// The script that fills a franchise's application form from the registration draft.
class RegistrationWebviewAutofillService
{
public:
    // The script with the draft's autofill JSON written in as a JSON literal: no entered text can
    // change the script. It returns {"filledFields", "attemptedFields", "studentCount"} as JSON
    // text, or null when it failed.
    static QString buildAutofillScript(const RegistrationDraftModel &draft);
    // A map, another map, or JSON text (quoted once more at most); anything unreadable is 0 of 0.
    static AutofillExecutionResult parseAutofillResult(const QVariant &raw);
};
