#!/usr/bin/env python3
"""The error text check names exactly the places that decide by an error's text, on a tiny tree."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.abspath(sys.argv[1])

DECIDES = "an error's text decides what happens; catch its type instead"
SESSION = "a session change is asserted by its text; assert SessionChangedError (tests/support/session_change.h)"

# (label, path -> text, expected "path:line: why" lines)
CASES = [
    ('types, foreign texts, assertions and texts of other things pass', {
        'app/core/errors.cpp': '\n'.join([
            'QString shown(const std::exception_ptr &error)',
            '{',
            '    try {',
            '        std::rethrow_exception(error);',
            '    } catch (const SessionChangedError &) {',
            '        return kReopen;',
            '    } catch (const AppException &e) {',
            '        return e.message();',
            '    }',
            '    // e.message() == "x" in a comment is no comparison',
            '    if (foreignErrorText(error).contains(QLatin1String("Connection refused")))',
            '        return kOffline;',
            '    if (value.toString() == QLatin1String("refused") || row.message == kText)',
            '        return kOther;',
            '    const QString quoted = QStringLiteral("e.message() == \\"x\\"");',
            '    return {};',
            '}',
            '',
        ]),
        'tests/core/errors_test.cpp': '\n'.join([
            'void errors()',
            '{',
            '    QCOMPARE(error.message(), QStringLiteral("Missing files for GONE"));',
            '    QVERIFY2(e.message().contains(QStringLiteral("NOT NULL")), qPrintable(e.message()));',
            '    QTRY_VERIFY(spinUntil([&] { return failure->message() == QStringLiteral("late"); }));',
            '    QCOMPARE(controller->message(), QStringLiteral("Your account changed. Reopen Calendar."));',
            '    QVERIFY_THROWS_EXCEPTION(SessionChangedError, awaitTask(store.load()));',
            '}',
            '',
        ]),
    }, []),
    ('the program compares texts, both ways round, wrapped, chained, by search and by constant', {
        'app/features/a/decide.cpp': '\n'.join([
            'void decide(const StateError &error, const std::exception &other)',
            '{',
            '    if (error.message() == kAccountChanged)',
            '        throw;',
            '    if (QLatin1String("Account changed") != error.message())',
            '        return;',
            '    if (QString::fromUtf8(other.what()).contains(QStringLiteral("NoBackendAvailable")))',
            '        return;',
            '    if (error.message().trimmed().startsWith(u"Your"))',
            '        return;',
            '    if (strcmp(other.what(), "boom") == 0)',
            '        return;',
            '    if (describeError(std::current_exception()).contains(QLatin1String("no such table")))',
            '        return;',
            '    if (failure->message()',
            '        == EvaluationRemoteApi::kPublishUnconfirmed)',
            '        return;',
            '}',
            '',
        ]),
    }, [f'app/features/a/decide.cpp:{line}: {DECIDES}' for line in (3, 5, 7, 9, 11, 13, 15)]),
    ('a text kept in a local decides all the same', {
        'app/screens/feedback.cpp': '\n'.join([
            'QString friendly(const std::exception_ptr &error)',
            '{',
            '    const QString text = describeError(error);',
            '    if (text.contains(QLatin1String("IDENTITY_NOT_LOGGED_IN")))',
            '        return kExpired;',
            '    const QString own = error.message().trimmed();',
            '    if (own == QStringLiteral("gone") || containsAny(own, {QLatin1String("x")}))',
            '        return kGone;',
            '    return own.isEmpty() ? kOther : own;',
            '}',
            '',
        ]),
    }, ["app/screens/feedback.cpp:4: an error's text, kept in `text`, decides what happens; catch its type instead",
        "app/screens/feedback.cpp:7: an error's text, kept in `own`, decides what happens; catch its type instead"]),
    ('a test branches on a text outside an assertion', {
        'tests/features/b/branch_test.cpp': '\n'.join([
            'bool failedAsExpected(const StateError &error)',
            '{',
            '    return error.message() == QStringLiteral("guide broke");',
            '}',
            'void run()',
            '{',
            '    bool failed = false;',
            '    try {',
            '        awaitTask(launcher.open());',
            '    } catch (const StateError &error) {',
            '        failed = error.message().contains(QStringLiteral("broke"));',
            '    }',
            '    QVERIFY(failed);',
            '}',
            '',
        ]),
    }, [f'tests/features/b/branch_test.cpp:{line}: {DECIDES}' for line in (3, 11)]),
    ('a test asserts a session change by its sentence', {
        'tests/features/c/session_test.cpp': '\n'.join([
            'void changed()',
            '{',
            '    QCOMPARE(error.message(), QStringLiteral("Your account changed. Reopen this player to sync."));',
            '    QCOMPARE(failure->message(), "Schedule session changed");',
            '    QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The active account changed."));',
            '    QCOMPARE(error.message(), QStringLiteral("The account could not be saved."));',
            '}',
            '',
        ]),
    }, [f'tests/features/c/session_test.cpp:{line}: {SESSION}' for line in (3, 4, 5)]),
]


def run(tree):
    with tempfile.TemporaryDirectory() as top:
        for path, text in tree.items():
            full = os.path.join(top, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as handle:
                handle.write(text)
        done = subprocess.run([sys.executable, CHECK, '--root', top], capture_output=True, text=True, check=False)
        return done.returncode, done.stdout.splitlines()


failures = []
for label, tree, expected in CASES:
    status, lines = run(tree)
    found, summary = lines[:-1], lines[-1:]
    if not summary or not summary[0].startswith('check-error-texts: '):
        failures.append(f'{label}: no summary line, got {lines}')
    elif found != expected or status != (1 if expected else 0):
        failures.append(f'{label}: exit {status}, got\n  ' + '\n  '.join(found))

for failure in failures:
    print('FAIL', failure)
sys.exit(1 if failures else 0)
