#!/usr/bin/env python3
"""Fails on a capturing lambda that is a coroutine and is called where it is written, unless that call is
awaited at once:

    ErrorZone::launch([this]() -> QCoro::Task<> { ... }());   // the closure dies at the ';',
                                                              // the task reads its captures later
    co_await [&]() -> QCoro::Task<> { ... }();                // fine: done before the ';'

Pass the values as parameters of a capture-less lambda instead, or use a named member function.

Also fails on `co_return m_member;` (or `s_static;`) under app/ and host/: QCoro's promise moves from
a non-const lvalue handed to co_return, which empties the member. Return a copy: `co_return T(m_member);`.
A closure handed to a callee that keeps it (withDbWriteLock, transaction, a stored hook) is not
flagged: the callee owns the captures for as long as it runs the task; nor is a call handed straight
to a helper that runs the task to its end before it returns (RUN_TO_END).

    tools/check-coroutine-lambdas.py [file ...]     (default: every source under app/, host/, tests/, bench/)
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("app", "host", "tests", "bench")
# Callees that run the task to its end before they return (test helpers, QCoro's blocking wait).
RUN_TO_END = {"awaitTask", "failureOf", "waitFor"}
LAMBDA = re.compile(r"\[([^\[\]]*)\]\s*(\((?:[^()]|\([^()]*\))*\))?\s*(?:mutable\s*)?->\s*QCoro::Task\b")


def blank_comments_and_strings(text):
    """The text with comments, string and character literals replaced by spaces (lines kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching_brace(text, start):
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return -1


def findings(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank_comments_and_strings(f.read())
    for match in LAMBDA.finditer(text):
        if not match.group(1).strip():
            continue
        body = text.find("{", match.end())
        end = matching_brace(text, body) if body >= 0 else -1
        if end < 0:
            continue
        after = text[end + 1:].lstrip()
        if not after.startswith("("):
            continue  # the closure is handed on or stored, not called here
        before = text[:match.start()].rstrip()
        if before.endswith("co_await") or before.endswith("co_await ("):
            continue
        callee = re.search(r"([A-Za-z_][A-Za-z_0-9:]*)\s*\($", before)
        if callee and callee.group(1).split("::")[-1] in RUN_TO_END:
            continue
        yield text.count("\n", 0, match.start()) + 1, match.group(1).strip()


MEMBER_RETURN = re.compile(r"\bco_return\s+(?:this->)?((?:m|s)_[A-Za-z0-9_]*)\s*;")


def member_returns(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank_comments_and_strings(f.read())
    for match in MEMBER_RETURN.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1)


def main(argv):
    paths = argv[1:]
    if not paths:
        for folder in FOLDERS:
            for base, _, files in os.walk(os.path.join(ROOT, folder)):
                paths.extend(os.path.join(base, name) for name in files if name.endswith((".cpp", ".h")))
    bad = 0
    for path in sorted(paths):
        for line, captures in findings(path):
            bad += 1
            print(f"{os.path.relpath(path, ROOT)}:{line}: coroutine lambda [{captures}] is called where it is "
                  "written and its task can outlive the closure; pass the captures as parameters")
        # The program's code only: the tests' fakes return scalars and fixed answers this way.
        rel = os.path.relpath(path, ROOT)
        for line, member in member_returns(path) if rel.startswith(("app" + os.sep, "host" + os.sep)) else ():
            bad += 1
            print(f"{rel}:{line}: co_return {member}; moves from the member; return a copy")
    print(f"check-coroutine-lambdas: {len(paths)} files, {bad} capturing coroutine lambdas called in place or members co_returned")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
