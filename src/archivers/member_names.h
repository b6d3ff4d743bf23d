// Member names come from the archive, not from DOS: before one goes on an archiver's command
// line or into the response file it must be a plain name, so that nothing an archive holds can
// make the command processor pipe or redirect, add a switch, or widen the names to a wildcard.
#pragma once

#include <string>
#include <string_view>

// For a command line, in double quotes when it holds blanks: no control characters, "|", "<",
// ">", "/", "*", "?", '"', and no leading "-".
bool MemberNameFitsQuoted(std::string_view name);
// The text as one command-line word: in double quotes when it holds a blank (the command
// processor and our archivers read a word in quotes as one name), else as it is.
std::string QuotedIfBlank(std::string_view text);
// For a response-file line: no control characters (a line break would make two names), "|",
// "<", ">", "*" or "?".
bool MemberNameFitsResponseFile(std::string_view name);
// The same for our extractor of the other formats, which with -e reads a line as a stored name
// alone: "|", "<", ">", "*" and "?" are letters to it; a control character is not.
bool MemberNameFitsOtherList(std::string_view name);
// Tells on the DOS screen that a tagged member was left out, its odd characters shown as "?",
// and counts it for the batch's summary.
void ReportSkippedMember(std::string_view name);
