#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>

namespace evalcalc {

// The calculator's display text as its handlers work on it. A paste feeds
// its characters through the key handler one at a time, so appending,
// removing the last character and asking whether the text holds a given
// character must not cost the length of the text: the text keeps a count of
// each character it holds, in a table for Latin-1 (every key and nearly
// every pasted character) and a hash for the rest.
class DisplayText {
  public:
    const QString& Text() const { return text; }
    qsizetype Size() const { return text.size(); }
    bool Is(const QString& other) const { return text == other; }
    bool StartsWith(QChar character) const { return text.startsWith(character); }
    bool Contains(QChar character) const {
        return character.unicode() < latin1Counts.size() ? latin1Counts[character.unicode()] > 0
                                                         : otherCounts.value(character, 0) > 0;
    }
    bool Contains(const QString& part) const;
    // Changes with every edit of the text: a value read from the text stays
    // good while the revision does.
    std::uint64_t Revision() const { return revision; }

    void Set(const QString& newText);
    void Append(const QString& tail);
    void RemoveLast();

  private:
    void Count(QChar character, qsizetype change);

    QString text;
    std::array<qsizetype, 256> latin1Counts{};
    QHash<QChar, qsizetype> otherCounts;
    std::uint64_t revision = 0;
};

}  // namespace evalcalc
