/*
 * Supplies the ladder test with JSON in two shapes: records with "format" and "gameId", which are
 * parsed as stored progress, and records with "version" and "game", which are merged as confirmed
 * progress. The refused records each break a rule that the test names beside them, so a change to
 * one can make its case fail for another reason.
 */
#pragma once

// Stored and confirmed ladder records of the launch ladder's tests, kept apart from the test
// source because moc does not read raw strings.

namespace ladder_json {

inline constexpr char kJson1[] = R"({"format":"arcade-launch-progress-v2","gameId":"meteor_maths","stars":{"1:1":1},"passed":[]})";
// The v1 format: "passed" holds no stage key here, and the starred stages count as passed instead.
inline constexpr char kJson2[] = R"({"format":"arcade-launch-progress-v1","gameId":"meteor_maths","stars":{"1:1":1,"1:2":2},"passed":["x"]})";
inline constexpr char kJson3[] = R"({"format":"arcade-launch-progress-v2","gameId":"meteor_maths","stars":{"1:1":2,"1:2":3,"1:3":2},"passed":["1:1","1:2","1:3"]})";
// Stage 1:2 has stars while 1:1 has none, which breaks the order of the ladder.
inline constexpr char kJson4[] = R"({"format":"arcade-launch-progress-v2","gameId":"meteor_maths","stars":{"1:2":2},"passed":["1:2"]})";
// The count 2.0 is a real number, and only whole numbers are accepted.
inline constexpr char kJson5[] = R"({"format":"arcade-launch-progress-v2","gameId":"meteor_maths","stars":{"1:1":2.0},"passed":[]})";
inline constexpr char kJson6[] = R"({"format":"arcade-launch-progress-v2","gameId":"meteor_maths","stars":{"1:1":4},"passed":[]})";
inline constexpr char kJson7[] = R"({"format":"arcade-launch-progress-v2","gameId":"meteor_maths","stars":{"6:1":1},"passed":[]})";
inline constexpr char kJson8[] = R"({"format":"arcade-launch-progress-v2","gameId":"meteor_maths","stars":{"1:4":1},"passed":[]})";
inline constexpr char kJson9[] = R"({"format":"arcade-launch-progress-v2","gameId":"hangman","stars":{},"passed":[]})";
inline constexpr char kJson10[] = R"({"format":"arcade-launch-progress-v2","gameId":"meteor_maths","stars":{"1:1":2},"passed":["1:1","1:1"]})";
inline constexpr char kJson11[] = R"({"format":"arcade-launch-progress-v2","gameId":"meteor_maths","stars":{"1:1":2},"passed":["1:1","1:2"]})";
// Deliberately cut off inside the last value: the test appends the fingerprint, the closing quote
// and the brace.
inline constexpr char kJson12[] = R"({"track":4,"version":"arcade-stages-v3","game":"meteor_maths","level":2,"stage":3,"policyFingerprint":")";
inline constexpr char kJson13[] = R"({"contentGrade":4,"version":3,"game":"meteor_maths","stars":{"1:1":2,"1:2":2,"1:3":1},"passed":["1:1","1:2"]})";
inline constexpr char kJson14[] = R"({"contentGrade":5,"version":3,"game":"meteor_maths","stars":{},"passed":[]})";
inline constexpr char kJson15[] = R"({"version":3,"game":"meteor_maths","stars":{},"passed":[]})";
inline constexpr char kJson16[] = R"({"contentGrade":4,"version":4,"game":"meteor_maths","stars":{},"passed":[]})";
inline constexpr char kJson17[] = R"({"contentGrade":4,"version":3,"game":"hangman","stars":{},"passed":[]})";
// Stars for 2:1 without any in level 1.
inline constexpr char kJson18[] = R"({"contentGrade":4,"version":2,"game":"meteor_maths","stars":{"2:1":3},"passed":[]})";
inline constexpr char kJson19[] = R"({"contentGrade":4,"version":1,"game":"meteor_maths","stars":{"1:1":1,"1:2":1,"1:3":1}})";

} // namespace ladder_json
