/*
 * Moves the text, its character counts and the revision together on every edit, so
 * single-character lookups need no scan.
 */
#include "calculator/DisplayText.h"

namespace evalcalc {

bool DisplayText::Contains(const QString& part) const {
    // Only a one-character part can use the counts; others scan the text.
    if (part.size() == 1) {
        return Contains(part.front());
    }
    return text.contains(part);
}

void DisplayText::Set(const QString& newText) {
    text = newText;
    ++revision;
    latin1Counts.fill(0);
    otherCounts.clear();
    for (QChar character : text) {
        Count(character, 1);
    }
}

void DisplayText::Append(const QString& tail) {
    text += tail;
    ++revision;
    for (QChar character : tail) {
        Count(character, 1);
    }
}

void DisplayText::RemoveLast() {
    if (text.isEmpty()) {
        return;
    }
    // Uncounted before the chop, while back() still gives it.
    Count(text.back(), -1);
    text.chop(1);
    ++revision;
}

void DisplayText::Count(QChar character, qsizetype change) {
    if (character.unicode() < latin1Counts.size()) {
        latin1Counts[character.unicode()] += change;
        return;
    }
    qsizetype& count = otherCounts[character];
    count += change;
    // Zero entries go, so the hash holds only characters present.
    if (count == 0) {
        otherCounts.remove(character);
    }
}

}  // namespace evalcalc
