#include "morse/solver.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>

#include "morse/keying.h"

namespace varnolt {
namespace {

// A dot and a dash: the first and last element of a positive, and the
// elements a group is read as.
constexpr std::string_view kEnds[] = {"_", "___"};
constexpr std::size_t kNoWay = std::numeric_limits<std::size_t>::max();

bool isCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Saturates instead of wrapping: only "more than the limit" matters.
std::size_t times(std::size_t a, std::size_t b) {
  if (a != 0 && b > kNoWay / a) return kNoWay;
  return a * b;
}
std::size_t plus(std::size_t a, std::size_t b) { return a > kNoWay - b ? kNoWay : a + b; }

struct Run {
  bool tone;
  std::size_t length;
};

std::vector<Run> runsOf(std::string_view line) {
  std::vector<Run> runs;
  for (char c : line) {
    const bool tone = c == '_';
    if (runs.empty() || runs.back().tone != tone) runs.push_back({tone, 0});
    ++runs.back().length;
  }
  return runs;
}

using PatternMap = std::map<std::string, char, std::less<>>;

// Only letters and digits can be typed for what was heard: the marks'
// patterns are empty, and "+" is the join itself.
PatternMap charactersByPattern(const MorseTable& table) {
  PatternMap byPattern;
  for (int number = 1; number <= table.rowCount; ++number) {
    const MorseRow& row = table.row(number);
    if (row.key.size() == 1 && isCharacter(row.key[0])) byPattern.emplace(row.pattern, row.key[0]);
  }
  return byPattern;
}

// One character that can start at an element of a group: its key and the
// element after its last one.
struct Step {
  char key;
  std::size_t next;
};

// One group of a candidate: the elements (dots and dashes) between two letter
// gaps, or none for the blank a 6-unit gap stands for. It is written as table
// characters joined by "+" in every way with the fewest joins, so a group that
// is one character's pattern is that character alone.
struct Group {
  bool blank = false;
  std::vector<std::vector<Step>> steps;  // [i]: the characters starting at element i
  std::vector<std::size_t> fewest;       // [i]: fewest characters for elements i to the end
  std::vector<std::size_t> ways;         // [i]: how many writings of them use that many
};

Group measureGroup(const PatternMap& byPattern, const std::vector<std::string_view>& elements) {
  std::size_t longest = 0;
  for (const auto& [pattern, key] : byPattern) longest = std::max(longest, pattern.size());
  const std::size_t n = elements.size();
  Group group{false, std::vector<std::vector<Step>>(n), std::vector<std::size_t>(n + 1, kNoWay),
              std::vector<std::size_t>(n + 1, 0)};
  group.fewest[n] = 0;
  group.ways[n] = 1;
  for (std::size_t i = n; i-- > 0;) {
    std::string pattern;
    for (std::size_t j = i + 1; j <= n; ++j) {
      if (j > i + 1) pattern += ' ';
      pattern += elements[j - 1];
      if (pattern.size() > longest) break;
      const auto found = byPattern.find(pattern);
      if (found == byPattern.end() || group.fewest[j] == kNoWay) continue;
      group.steps[i].push_back({found->second, j});
      if (group.fewest[j] + 1 < group.fewest[i]) {
        group.fewest[i] = group.fewest[j] + 1;
        group.ways[i] = 0;
      }
      if (group.fewest[j] + 1 == group.fewest[i])
        group.ways[i] = plus(group.ways[i], group.ways[j]);
    }
  }
  return group;
}

// How many idents the groups give together; 0 when a group cannot be written.
std::size_t countWritings(const std::vector<Group>& groups) {
  std::size_t count = 1;
  for (const Group& group : groups)
    if (!group.blank) count = times(count, group.ways[0]);
  return count;
}

// The groups of a positive keying line, or nothing when its runs are not
// those of Morse (tone 1 or 3, silence 1, 3 or 6).
std::optional<std::vector<Group>> groupsOf(const PatternMap& byPattern, std::string_view line) {
  std::vector<Group> groups;
  std::vector<std::string_view> elements;
  for (const Run& run : runsOf(line)) {
    if (run.tone) {
      if (run.length != 1 && run.length != 3) return std::nullopt;
      elements.push_back(kEnds[run.length == 3]);
    } else if (run.length == 3 || run.length == 6) {
      groups.push_back(measureGroup(byPattern, elements));
      elements.clear();
      if (run.length == 6) groups.push_back(Group{true, {}, {}, {}});
    } else if (run.length != 1) {
      return std::nullopt;
    }
  }
  groups.push_back(measureGroup(byPattern, elements));
  return groups;
}

// Appends every writing of groups g onwards, from element i of group g.
void writeFrom(const std::vector<Group>& groups, std::size_t g, std::size_t i,
               const std::string& sofar, std::vector<std::string>& out) {
  if (g == groups.size()) {
    out.push_back(sofar);
    return;
  }
  const Group& group = groups[g];
  if (group.blank) return writeFrom(groups, g + 1, 0, sofar + ' ', out);
  if (i == group.steps.size()) return writeFrom(groups, g + 1, 0, sofar, out);
  for (const Step& step : group.steps[i]) {
    if (group.fewest[step.next] + 1 == group.fewest[i])
      writeFrom(groups, g, step.next, sofar + (i == 0 ? "" : "+") + step.key, out);
  }
}

}  // namespace

bool isHeardIdent(std::string_view heard) {
  if (heard.size() > kMaxHeardLength) return false;
  if (heard.ends_with('=')) heard.remove_suffix(1);
  if (heard.empty() || !isCharacter(heard.front()) || !isCharacter(heard.back())) return false;
  for (std::size_t i = 1; i + 1 < heard.size(); ++i) {
    const char c = heard[i];
    if (isCharacter(c)) continue;
    if (c == '+' && isCharacter(heard[i - 1]) && isCharacter(heard[i + 1])) continue;
    if (c == ' ' && heard[i - 1] != '+' && heard[i + 1] != '+') continue;
    return false;
  }
  return true;
}

std::optional<std::vector<std::string>> solveHeard(const MorseTable& table, std::string_view heard,
                                                   std::size_t limit) {
  // A heard long tone between repeats is the negative of a silent repeat gap, so its positives
  // send no DAID; a heard silence there is the negative of a DAID, which every positive sends.
  const bool heardLongTone = heard.ends_with('=');
  if (heardLongTone) heard.remove_suffix(1);
  const std::string swapped = negativeOf(keyingLine(table, heard).line);
  const auto byPattern = charactersByPattern(table);

  std::vector<std::vector<Group>> lines;
  std::size_t total = 0;
  for (std::string_view first : kEnds) {
    for (std::string_view last : kEnds) {
      std::optional<std::vector<Group>> groups =
          groupsOf(byPattern, std::string(first) + swapped + std::string(last));
      if (!groups) continue;
      total = plus(total, countWritings(*groups));
      if (total > limit) return std::nullopt;
      lines.push_back(std::move(*groups));
    }
  }

  std::vector<std::string> candidates;
  for (const std::vector<Group>& groups : lines) writeFrom(groups, 0, 0, "", candidates);
  if (!heardLongTone)
    for (std::string& candidate : candidates) candidate += '=';

  std::array<int, 256> rowOf{};
  for (int number = table.rowCount; number >= 1; --number) {
    const std::string& key = table.row(number).key;
    if (key.size() == 1) rowOf[static_cast<unsigned char>(key[0])] = number;
  }
  const auto joins = [](const std::string& s) { return std::ranges::count(s, '+'); };
  std::ranges::sort(candidates, [&](const std::string& a, const std::string& b) {
    if (joins(a) != joins(b)) return joins(a) < joins(b);
    const auto row = [&](char c) { return rowOf[static_cast<unsigned char>(c)]; };
    return std::ranges::lexicographical_compare(a, b, {}, row, row);
  });
  return candidates;
}

}  // namespace varnolt
