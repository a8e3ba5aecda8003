#pragma once

#include <QString>

// Text rewrites behind the three expression commands and the palette buttons. They work on
// the expression without its result (everything from the first "=" on already removed).
namespace qv::exprtext {

// The expression part of a column-3 text: everything before the first "=".
QString withoutResult(const QString &text);

// Toggles a leading sign: a leading "*", "+", "-" or "/" is removed together with one
// following "(" and a final ")"; anything else is wrapped as "-(" + t + ")".
QString toggleSign(const QString &t);

// Appends a term: "(" + t + ")" + term; t unchanged when the term is empty.
QString appendTerm(const QString &t, const QString &term);

// Removes the first exact occurrence of the term; t unchanged when it is empty or absent.
QString removeTerm(const QString &t, const QString &term);

// What a special-character or label button inserts: an annotation "[caption]" in the
// expression column (3), except × and ÷, which insert the operators "*" and "/"; the caption
// itself elsewhere.
QString symbolInsertion(const QString &caption, int currentColumn);

// What a function button inserts: its caption without the bracketed explanation.
QString functionInsertion(const QString &caption);

} // namespace qv::exprtext
