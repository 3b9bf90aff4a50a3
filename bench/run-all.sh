#!/usr/bin/env bash
# Runs every benchmark of a build folder one after another, each through bench/run-bench.sh, and
# prints one table: each measured case with its goal and verdict, the 1-minute load average before
# the benchmark and the processor time (user + system) it used. Each full output is kept.
# Usage: bench/run-all.sh [BUILD_DIR] [--only REGEX] [--out DIR]
#   e.g. bench/run-all.sh build --only 'centre|students_tab'
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build_dir=build
if [ $# -ge 1 ] && [ -d "$1" ]; then
  build_dir=$1
  shift
fi
only=.
out=
while [ $# -gt 0 ]; do
  case $1 in
    --only) only=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
[ -n "$out" ] || out=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-bench.XXXXXX")
mkdir -p "$out"

# Goals of the Google Benchmark programs: benchmark;row (extended regex on the row's name);goal ms;case.
# A row's median over repetitions is taken when there is one, else its mean, else the row itself.
# Programs that print RESULT lines (bench/bench_result.h) judge themselves; the others have no
# goal here and show their output's path.
goals='
bench_institution_students;BM_FilterKeystroke;5;filter, one keystroke
bench_institution_students;BM_CombineAndMerge;30;combine and merge
bench_report_card_results;BM_MergeReportCardResults;50;merge at each emission
bench_reading_pagination;BM_Paginate;50;pagination (slowest case)
bench_reading_pagination;BM_WordWindowRedraw;2;redraw (slowest case)
bench_roster_pills;BM_RosterDayPills;150;roster day
bench_reading_skills_pdf;BM_ReadingSkillsTestPdf;150;PDF
bench_reading_report_pdf;BM_ReadingReportPdf;200;PDF
bench_student_dashboard_load;BM_DashboardLocalResults;150;local results
bench_weekly_roster_pdf;BM_WeeklyRosterPdf;1500;PDF
bench_fridge_roster;BM_FridgeRoster;500;PDF
bench_students_tab;BM_StudentsSearchKeystroke;16;keystroke
bench_students_tab;BM_StudentsSearchNewTiles;16;keystroke, no tile kept
bench_evaluation_report_list;BM_CentreListOpens;1000;list opens
bench_report_rows;BM_ReportRows(/|$|_);50;rows
bench_saved_result_fingerprints;BM_UnchangedSavedResults;16;unchanged run
bench_memory_board;BM_MemoryBoardFrame;4;frame
bench_arcade_hub_load;BM_HubReopen;150;reopen (slowest case)
bench_mission_board;BM_GalaxyBoardRepaint;8;repaint (slowest case)
bench_report_library;BM_ReportLibraryBuild;20;build
bench_report_workspace;BM_ReportWorkspaceBuild;15;build (slowest case)
bench_lesson_history;BM_BuildLessonHistory;50;grouping
bench_lesson_history;BM_LessonHistoryPdf;500;document
bench_catchup_reconcile;BM_CatchupReconcile;250;merge
bench_skill_insights;BM_SkillInsightsReport;50;report
bench_skill_insights;BM_SupportHint;10;hint
bench_learning_summary;BM_LearningSummaryDraw;4;draw
bench_arcade_play_page;BM_PlayPageKeystroke;16;keystroke
bench_result_overlays;BM_;16;each overlay (slowest case)
bench_parent_family_home;BM_FamilyHomeSetInputs;40;redraw
bench_kid_rocket_paint;BM_KidRocketFrame;4;frame
bench_zori_hub_switch;BM_ZoriHubSwitchChild(/|$|_);50;switch
bench_zori_missions_page;BM_ZoriMissions(RunningRebuild|FilterSwitch)(/|$|_);40;each (slowest case)
'

# The slowest figure (ms) of the rows matching $2 in the output file $1.
figure() {
  awk -v pattern="$2" '
    function ms(value, unit) {
      if (unit == "ns") return value / 1e6; if (unit == "us") return value / 1e3
      if (unit == "s") return value * 1e3; return value
    }
    $1 ~ /^BM_/ && $1 ~ pattern {
      name = $1; kind = "row"
      if (name ~ /_median$/) { kind = "median"; sub(/_median$/, "", name) }
      else if (name ~ /_mean$/) { kind = "mean"; sub(/_mean$/, "", name) }
      else if (name ~ /_(stddev|cv)$/) next
      value = ms($2, $3)
      if (kind == "median") median[name] = value
      else if (kind == "mean") mean[name] = value
      else if (!(name in row)) row[name] = value
      names[name] = 1
    }
    END {
      worst = -1
      for (name in names) {
        v = (name in median) ? median[name] : ((name in mean) ? mean[name] : row[name])
        if (v > worst) worst = v
      }
      if (worst >= 0) printf "%.2f\n", worst
    }' "$1"
}

table="$out/table.txt"
printf '%-30s %-46s %10s %-10s %-7s %7s %s\n' benchmark case figure goal verdict cpu_s load > "$table"
for program in "$build_dir"/bench/bench_*; do
  name=$(basename "$program")
  case $name in bench_startup_bare_window|bench_startup_probe|*.so) continue ;; esac
  [ -x "$program" ] || continue
  [[ $name =~ $only ]] || continue
  load=$(cut -d' ' -f1 /proc/loadavg)
  log="$out/$name.log"
  echo "run-all: $name (load $load)" >&2
  /usr/bin/time -f '%U %S %e' -o "$out/$name.time" bash "$here/run-bench.sh" "$build_dir" "$name" > "$log" 2>&1
  status=$?
  cpu=$(awk '{printf "%.1f", $1 + $2}' "$out/$name.time" 2>/dev/null)
  if [ $status -ne 0 ]; then
    printf '%-30s %-46s %10s %-10s %-7s %7s %s\n' "$name" "(exit $status, see $log)" - - failed "$cpu" "$load" >> "$table"
    continue
  fi
  if grep -q '^RESULT|' "$log"; then
    grep '^RESULT|' "$log" | while IFS='|' read -r _ _ what value unit goal met _ _; do
      printf '%-30s %-46s %10s %-10s %-7s %7s %s\n' "$name" "${what:0:46}" "$value $unit" "<= $goal" "$met" "$cpu" "$load" >> "$table"
    done
    continue
  fi
  judged=0
  while IFS=';' read -r bench pattern goal what; do
    [ "$bench" = "$name" ] || continue
    judged=1
    value=$(figure "$log" "$pattern")
    if [ -z "$value" ]; then
      printf '%-30s %-46s %10s %-10s %-7s %7s %s\n' "$name" "${what:0:46}" - "<= $goal" "no row" "$cpu" "$load" >> "$table"
      continue
    fi
    verdict=$(awk -v v="$value" -v g="$goal" 'BEGIN { print (v <= g) ? "met" : "missed" }')
    printf '%-30s %-46s %10s %-10s %-7s %7s %s\n' "$name" "${what:0:46}" "$value ms" "<= $goal" "$verdict" "$cpu" "$load" >> "$table"
  done <<< "$goals"
  [ $judged -eq 1 ] || printf '%-30s %-46s %10s %-10s %-7s %7s %s\n' "$name" "(own report: $log)" - - - "$cpu" "$load" >> "$table"
done
cat "$table"
echo "run-all: outputs in $out" >&2
