#include "http/MatchAll.h"

#include <algorithm>
#include <array>
#include <optional>

#include "utils/AsciiCase.h"

// A small compiled program run as a Pike machine: every thread advances one character at a
// time in priority order, so the first match found is the one a backtracking matcher
// would prefer (leftmost, then greedy or lazy as written) without backtracking's time or
// its recursion (the library's regular expressions recurse once per character matched,
// and a long header overflowed the stack).
namespace {

struct CharSet {
  bool negated = false;
  std::vector<std::pair<wchar_t, wchar_t>> ranges;

  bool Contains(wchar_t c) const {
    auto in = [this](wchar_t x) {
      return std::any_of(ranges.begin(), ranges.end(), [x](const auto& r) { return r.first <= x && x <= r.second; });
    };
    const wchar_t lower = utils::ToLowerAscii(c);
    const wchar_t upper = (lower >= L'a' && lower <= L'z') ? static_cast<wchar_t>(lower - L'a' + L'A') : lower;
    return (in(c) || in(lower) || in(upper)) != negated;
  }
};

enum class Op { kChar, kSplit, kJump, kSave, kMatch };

struct Instruction {
  Op op;
  CharSet set;    // kChar
  int x = 0;      // kSplit: preferred branch; kJump: target; kSave: slot
  int y = 0;      // kSplit: other branch
};

using Program = std::vector<Instruction>;

// One atom of the pattern, as the instructions that match it once.
using Atom = Program;

Atom CharAtom(CharSet set) { return {Instruction{Op::kChar, std::move(set)}}; }

CharSet Single(wchar_t c) {
  CharSet s;
  s.ranges.emplace_back(c, c);
  return s;
}

// CR LF, else CR, else LF. Jumps are relative to the atom's start until it is placed.
Atom LineBreakAtom() {
  Atom a;
  a.push_back({Op::kSplit, {}, 1, 4});       // 0
  a.push_back({Op::kChar, Single(L'\r')});   // 1
  a.push_back({Op::kChar, Single(L'\n')});   // 2
  a.push_back({Op::kJump, {}, 8});           // 3
  a.push_back({Op::kSplit, {}, 5, 7});       // 4
  a.push_back({Op::kChar, Single(L'\r')});   // 5
  a.push_back({Op::kJump, {}, 8});           // 6
  a.push_back({Op::kChar, Single(L'\n')});   // 7
  return a;
}

void Append(Program& program, const Atom& atom) {
  const int base = static_cast<int>(program.size());
  for (Instruction in : atom) {
    if (in.op == Op::kSplit) {
      in.x += base;
      in.y += base;
    } else if (in.op == Op::kJump) {
      in.x += base;
    }
    program.push_back(std::move(in));
  }
}

std::optional<CharSet> ParseClass(std::wstring_view pattern, size_t& i) {
  CharSet set;  // i is just past '['
  if (i < pattern.size() && pattern[i] == L'^') {
    set.negated = true;
    ++i;
  }
  bool first = true;
  while (i < pattern.size() && (pattern[i] != L']' || first)) {
    first = false;
    wchar_t low = pattern[i++];
    if (low == L'\\') {
      if (i >= pattern.size()) return std::nullopt;
      low = pattern[i++];
    }
    wchar_t high = low;
    if (i + 1 < pattern.size() && pattern[i] == L'-' && pattern[i + 1] != L']') {
      high = pattern[i + 1];
      i += 2;
      if (high == L'\\') {
        if (i >= pattern.size()) return std::nullopt;
        high = pattern[i++];
      }
      if (high < low) return std::nullopt;
    }
    set.ranges.emplace_back(low, high);
  }
  if (i >= pattern.size()) return std::nullopt;  // no closing bracket
  ++i;
  return set;
}

// Slots 0 and 1: the whole match; 2 and 3: the group.
std::optional<Program> Compile(std::wstring_view pattern) {
  Program program;
  program.push_back({Op::kSave, {}, 0});
  bool groupOpen = false, groupDone = false;
  size_t i = 0;
  while (i < pattern.size()) {
    const wchar_t c = pattern[i++];
    if (c == L'{' || c == L'}') {
      if (c == L'{' ? (groupOpen || groupDone) : !groupOpen) return std::nullopt;
      program.push_back({Op::kSave, {}, c == L'{' ? 2 : 3});
      groupOpen = c == L'{';
      groupDone = groupDone || c == L'}';
      continue;
    }
    Atom atom;
    if (c == L'[') {
      std::optional<CharSet> set = ParseClass(pattern, i);
      if (!set) return std::nullopt;
      atom = CharAtom(std::move(*set));
    } else if (c == L'.') {
      CharSet notLineEnd;
      notLineEnd.negated = true;
      notLineEnd.ranges = {{L'\r', L'\r'}, {L'\n', L'\n'}};
      atom = CharAtom(std::move(notLineEnd));
    } else if (c == L'\\') {
      if (i >= pattern.size()) return std::nullopt;
      const wchar_t e = pattern[i++];
      if (e == L'b') {
        CharSet blank;
        blank.ranges = {{L' ', L' '}, {L'\t', L'\t'}};
        atom = CharAtom(std::move(blank));
      } else if (e == L'n') {
        atom = LineBreakAtom();
      } else {
        atom = CharAtom(Single(e));
      }
    } else if (c == L'*' || c == L'+' || c == L'?' || c == L'(' || c == L')' || c == L'|' || c == L']') {
      return std::nullopt;  // a quantifier with nothing before it, or syntax outside the notation
    } else {
      atom = CharAtom(Single(c));
    }

    wchar_t quantifier = 0;
    bool lazy = false;
    if (i < pattern.size() && (pattern[i] == L'*' || pattern[i] == L'+' || pattern[i] == L'?')) {
      quantifier = pattern[i++];
      if (i < pattern.size() && pattern[i] == L'?') {
        lazy = true;
        ++i;
      }
    }
    const int start = static_cast<int>(program.size());
    const int size = static_cast<int>(atom.size());
    auto split = [lazy](int more, int done) {
      return lazy ? Instruction{Op::kSplit, {}, done, more} : Instruction{Op::kSplit, {}, more, done};
    };
    switch (quantifier) {
      case 0:
        Append(program, atom);
        break;
      case L'*':  // start: split(body, after); body; jump start
        program.push_back(split(start + 1, start + size + 2));
        Append(program, atom);
        program.push_back({Op::kJump, {}, start});
        break;
      case L'+':  // body; split(body, after)
        Append(program, atom);
        program.push_back(split(start, start + size + 1));
        break;
      case L'?':  // split(body, after); body
        program.push_back(split(start + 1, start + size + 1));
        Append(program, atom);
        break;
    }
  }
  if (groupOpen) return std::nullopt;
  program.push_back({Op::kSave, {}, 1});
  program.push_back({Op::kMatch, {}});
  return program;
}

struct Thread {
  int pc;
  std::array<size_t, 4> slots;
};

constexpr size_t kUnset = static_cast<size_t>(-1);

// Adds the thread and everything its jumps, splits and saves lead to, in priority order;
// an explicit stack keeps the depth off the call stack.
void AddThread(const Program& program, std::vector<Thread>& list, std::vector<size_t>& seenAt, size_t step,
               Thread start, size_t position, std::vector<Thread>& stack) {
  stack.assign(1, start);
  while (!stack.empty()) {
    Thread t = stack.back();
    stack.pop_back();
    if (seenAt[t.pc] == step) continue;
    seenAt[t.pc] = step;
    const Instruction& in = program[t.pc];
    switch (in.op) {
      case Op::kJump:
        stack.push_back({in.x, t.slots});
        break;
      case Op::kSplit:
        stack.push_back({in.y, t.slots});  // popped after the preferred branch
        stack.push_back({in.x, t.slots});
        break;
      case Op::kSave:
        t.slots[in.x] = position;
        t.pc += 1;
        stack.push_back(t);
        break;
      case Op::kChar:
      case Op::kMatch:
        list.push_back(t);
        break;
    }
  }
}

// The first match at or after `from`, as its four slots.
std::optional<std::array<size_t, 4>> Search(const Program& program, std::wstring_view text, size_t from) {
  std::vector<Thread> current, next, stack;
  std::vector<size_t> seenAt(program.size(), kUnset);
  std::optional<std::array<size_t, 4>> found;
  size_t step = 0;
  for (size_t position = from;; ++position) {
    if (!found) {
      // A new thread starting here, after (below) every thread that started earlier.
      AddThread(program, current, seenAt, step, Thread{0, {kUnset, kUnset, kUnset, kUnset}}, position,
                stack);
    }
    if (current.empty()) break;
    ++step;
    next.clear();
    for (const Thread& t : current) {
      const Instruction& in = program[t.pc];
      if (in.op == Op::kMatch) {
        found = t.slots;
        break;  // the threads after this one have a lower priority
      }
      if (position < text.size() && in.set.Contains(text[position])) {
        AddThread(program, next, seenAt, step, Thread{t.pc + 1, t.slots}, position + 1, stack);
      }
    }
    if (position >= text.size()) break;
    std::swap(current, next);
  }
  return found;
}

}  // namespace

bool MatchAll(std::wstring_view pattern, std::wstring_view text, std::vector<std::wstring>& list) {
  list.clear();
  if (pattern.empty() || text.empty()) return false;
  const std::optional<Program> program = Compile(pattern);
  if (!program) return false;
  size_t position = 0;
  while (position < text.size()) {
    const auto match = Search(*program, text, position);
    if (!match) break;
    const auto& slots = *match;
    if (slots[2] != kUnset && slots[3] != kUnset && slots[3] > slots[2]) {
      std::wstring captured(text.substr(slots[2], slots[3] - slots[2]));
      bool known = std::any_of(list.begin(), list.end(),
                               [&](const std::wstring& s) { return utils::EqualsIgnoreAsciiCase(s, captured); });
      if (!known) list.push_back(std::move(captured));
    }
    const size_t end = slots[1];
    if (end == text.size()) break;
    // An empty match would find itself again: step over one character.
    position = end == slots[0] ? end + 1 : end;
  }
  return true;
}
