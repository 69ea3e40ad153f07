#pragma once

#include <QString>
#include <vector>

// File name masks as the display filter, the search and the file list use them:
// "*" stands for any run of characters, "?" for exactly one character, everything else
// (also "[") for itself, letters compared without regard to case. The whole name must
// match. "*.*" matches every name, also names without a dot; an empty mask matches
// nothing. Blanks (spaces, tabs) around a mask are not part of it, so that a list typed
// as "*.png; *.jpg" means what it says; blanks inside it are literal, and a name that
// begins or ends with one is still reached through "?" or "*". A character is a code point: a
// surrogate pair counts as one, and so does each raw byte of a name that is not UTF-8.

// A mask folded and compiled once, for matching many names. matches() is iterative,
// with one backtracking point (the last "*"), so it costs O(name length * mask length)
// in the worst case and never recurses; typical masks ("*.txt") cost one pass.
class Mask
{
public:
    explicit Mask(const QString& mask);
    bool matches(const QString& name) const;
    // The same for a name given as bytes that are all ASCII (below 0x80), without
    // making a text of it first.
    bool matchesAscii(const char* name, qsizetype length) const;
    bool matchesAll() const { return m_matchesAll; }
    bool matchesNothing() const { return m_matchesNothing; }

private:
    // Folded code points, with Star and Any for the two wildcards.
    std::vector<char32_t> m_tokens;
    bool m_matchesAll = false;
    bool m_matchesNothing = false;
};

bool MatchesMask(const QString& name, const QString& mask);

// Takes the next mask off a ";" list: the text before the first ";" (all of it when
// there is none), which is removed from masks together with the ";". An empty piece
// between two separators is an empty mask, which matches nothing. The one splitter of
// such lists: the display filter and the search both take their masks off with it.
QString NextMask(QString& masks);

// A ";" list of masks (split by NextMask), each compiled once, for matching many names:
// a name matches when any mask of the list does, so a name that several masks match is
// still one match. An empty list, or one of blank pieces only, matches nothing. Costs
// one Mask::matches per mask in the worst case; masks that match nothing are dropped,
// and a "*" or "*.*" in the list makes it match every name at once.
class MaskList
{
public:
    explicit MaskList(const QString& masks);
    bool matches(const QString& name) const;
    bool matchesAscii(const char* name, qsizetype length) const;

private:
    std::vector<Mask> m_masks;
    bool m_matchesAll = false;
};
