// Case-insensitive pattern search over response headers, in the request client's small
// pattern notation: "{...}" is the one captured group, "\b" a blank (space or tab), "\n" a
// line break (CR LF, CR or LF, tried in that order), "[...]" a class ("\-" a literal
// hyphen, "^" first to negate), "." any character except CR and LF, and "*", "+", "?" with
// an optional "?" for the fewest repetitions. Other characters, and any character after
// "\", stand for themselves; letters match in either ASCII case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Fills list with the captured text of every match, each distinct text (ignoring case)
// once, in order of appearance. Returns false for an empty pattern or text or a pattern
// outside the notation; true otherwise, also when nothing matched. Takes time linear in
// the text for a given pattern, and stack space independent of it.
bool MatchAll(std::wstring_view pattern, std::wstring_view text, std::vector<std::wstring>& list);
