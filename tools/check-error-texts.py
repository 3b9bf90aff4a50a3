#!/usr/bin/env python3
"""Fails where code decides what to do by an error's text: a `what()` or `message()` compared with a
string literal (==, !=, strcmp) or searched for one (contains, startsWith, endsWith, indexOf,
compare, find, ...), in either order, through wrappers (QString::fromUtf8(e.what())) and chained
calls (e.message().toLower()). Callers that must tell errors apart catch their types
(SessionChangedError, HttpException's kind, a service's own failure type).

describeError(...) counts as an error's text too, and so does a local it was kept in
(`const QString text = describeError(error); ... text.contains("...")`). The one text that may be
read is a foreign error's, through foreignErrorText() (core/app_exception.h): a std::exception from
Qt, the system or a library has no type of ours to catch.

In the program (app/, host/, local/, bench/) a comparison with a named constant (kAccountChanged,
Foo::kRefused) counts as well: that is a sentence in a constant.

In tests an assertion may pin the text a person is shown or a log holds, when that text is what the
test is about: a comparison inside QCOMPARE / QVERIFY / QTRY_* is allowed. A comparison that picks a
branch (an `if`, `?:`, a returned bool, a filter) is not. A session change is never asserted by its
text: an error's what() or message() (of a name that reads as an error: e, error, failure, ...)
asserted beside a literal that reads "... account/session ... changed" fails; assert the type
(tests/support/session_change.h).

    tools/check-error-texts.py [--root DIR] [file ...]   (default: every source under the folders above)
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = ("app", "host", "local", "bench")
TESTS = ("tests",)
ASSERTIONS = {"QCOMPARE", "QVERIFY", "QVERIFY2", "QTRY_COMPARE", "QTRY_VERIFY", "QTRY_VERIFY2",
              "QTRY_COMPARE_WITH_TIMEOUT", "QTRY_VERIFY_WITH_TIMEOUT", "QTRY_VERIFY2_WITH_TIMEOUT",
              "QCOMPARE_EQ", "QCOMPARE_NE"}

CALL = r"(?:(?:\.|->)(?:what|message)\(\s*\)|\bdescribeError\((?:[^()]|\([^()]*\))*\))"
# A wrapper's closing parenthesis or a chained call without arguments after the text is read.
TAIL = r"(?:\s*\)|\s*(?:\.|->)\w+\(\s*\))*"
# A string literal, bare or wrapped (QStringLiteral("..."), QLatin1String("..."), u"...").
LITERAL = r"(?:[\w:]+\s*\(\s*)*(?:u8|u|L)?\"(?P<text>[^\"\n]*)\""
CONSTANT = r"(?:\w+::)*k[A-Z]\w*\b"
SEARCH = r"(?:contains|startsWith|endsWith|indexOf|lastIndexOf|compare|find|rfind|count)"
SESSION_SENTENCE = re.compile(r"\b(account|session)\b.*\bchanged?\b|\bchanged\b.*\b(account|session)\b", re.I)


def patterns(other, bare):
    """`other` is what a text is compared with, `bare` the same without a wrapper in front (a match
    that ends at the call may start at the quote)."""
    return [
        re.compile(CALL + TAIL + r"\s*(?:==|!=)\s*(?:" + other + ")"),
        re.compile(CALL + TAIL + r"\s*(?:\.|->)" + SEARCH + r"\(\s*(?:" + other + ")"),
        re.compile("(?:" + bare + r")\s*\)*\s*(?:==|!=)\s*[\w:.\->()\[\]\s]{0,80}?" + CALL),
        re.compile(r"\b(?:strcmp|strncmp|qstrcmp)\(\s*[^;]{0,80}?" + CALL + r"\s*,\s*(?:" + other + ")"),
    ]


BARE_LITERAL = r"\"(?P<bare>[^\"\n]*)\""
PROGRAM_PATTERNS = patterns(LITERAL + "|" + CONSTANT, BARE_LITERAL + "|" + CONSTANT)
TEST_PATTERNS = patterns(LITERAL, BARE_LITERAL)
# A test's what() or an error's message() passed with a literal (an assertion's two arguments), for
# the session-change sentence rule. An error is what() of anything, or message() of a name that
# reads as one (e, error, failure, cause, thrown, refused, ...Error, ...Exception, findCause<T>()).
ERROR_RECEIVER = (r"(?:\b(?:e|ex|err|error|failure|fail|thrown|cause|refused|refusal|expired|problem|exception)"
                  r"|\w*(?:Error|Failure|Exception)|\bfindCause<[\w:]+>\(\))")
TEST_ASSERTED = re.compile(r"(?:(?:\.|->)what\(\s*\)|" + ERROR_RECEIVER
                           + r"\s*(?:\.|->)message\(\s*\))" + TAIL + r"\s*,\s*" + LITERAL)


TOKENS = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n]){0,8}\'', re.S)


def without_comments(text):
    """The text with comments blanked (lines kept); string and character literals stay as they are."""
    def blank(m):
        token = m.group(0)
        return token if token[0] in "\"'" else re.sub(r"[^\n]", " ", token)
    return TOKENS.sub(blank, text)


def inside_assertion(text, pos):
    """True when `pos` lies inside the arguments of an assertion macro, at any depth."""
    depth = 0
    i = pos - 1
    while i >= 0:
        c = text[i]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                name = re.search(r"(\w+)\s*$", text[max(0, i - 60):i])
                if name and name.group(1) in ASSERTIONS:
                    return True
            else:
                depth -= 1
        i -= 1
    return False


# A local that holds an error's text: `QString text = describeError(...)`, `= e.message()...`,
# `= QString::fromUtf8(e.what())`; compared later in the same function, it decides all the same.
HELD = re.compile(r"\b(?:const\s+)?(?:QString|auto|std::string)\s+(\w+)\s*=\s*(?:[\w:]+\(\s*)*"
                  r"(?:describeError\(|[\w.\->()<>:]*?(?:\.|->)(?:what|message)\(\s*\))")


def held_patterns(name, other):
    held = r"\b" + name + r"\b" + TAIL
    return [re.compile(held + r"\s*(?:==|!=)\s*(?:" + other + ")"),
            re.compile(held + r"\s*(?:\.|->)" + SEARCH + r"\(\s*(?:" + other + ")"),
            re.compile(r"\b(?:containsAny|startsWithAny)\(\s*" + name + r"\b")]


def findings(path, in_tests):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if "what()" not in text and "message()" not in text and "describeError(" not in text:
        return []
    text = without_comments(text)
    found = {}
    for pattern in TEST_PATTERNS if in_tests else PROGRAM_PATTERNS:
        for m in pattern.finditer(text):
            if in_tests and inside_assertion(text, m.start()):
                continue
            line = text.count("\n", 0, m.start()) + 1
            found.setdefault(line, "an error's text decides what happens; catch its type instead")
    other = LITERAL if in_tests else LITERAL + "|" + CONSTANT
    for held in HELD.finditer(text):
        # The rest of the function: up to the first line that closes a top-level brace.
        end = text.find("\n}", held.end())
        scope = text[held.end():end if end >= 0 else len(text)]
        for pattern in held_patterns(held.group(1), other):
            for m in pattern.finditer(scope):
                pos = held.end() + m.start()
                if in_tests and inside_assertion(text, pos):
                    continue
                line = text.count("\n", 0, pos) + 1
                found.setdefault(line, f"an error's text, kept in `{held.group(1)}`, decides what happens; "
                                       "catch its type instead")
    if in_tests:
        for m in TEST_ASSERTED.finditer(text):
            if SESSION_SENTENCE.search(m.group("text")):
                line = text.count("\n", 0, m.start()) + 1
                found.setdefault(line, "a session change is asserted by its text; assert SessionChangedError "
                                       "(tests/support/session_change.h)")
    return sorted(found.items())


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=ROOT)
    parser.add_argument("files", nargs="*")
    args = parser.parse_args(argv[1:])
    root = os.path.abspath(args.root)
    paths = [os.path.abspath(p) for p in args.files]
    if not paths:
        for folder in PROGRAM + TESTS:
            for base, _, files in os.walk(os.path.join(root, folder)):
                paths.extend(os.path.join(base, name) for name in files if name.endswith((".cpp", ".h")))
    bad = 0
    for path in sorted(paths):
        rel = os.path.relpath(path, root)
        in_tests = rel.split(os.sep)[0] in TESTS
        for line, why in findings(path, in_tests):
            bad += 1
            print(f"{rel}:{line}: {why}")
    print(f"check-error-texts: {len(paths)} files, {bad} places that read an error's text to decide")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
