/*
 * Cuts text into alternating blank and word chunks, then fills lines greedily from them. The
 * pixel-based wrap repeats that character-based wrap at shrinking widths, measuring the results
 * with the caller's function.
 */
#include "trade/snapshot_text_wrap.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace trade {

namespace {

bool is_blank(const QString& chunk)
{
    return chunk.trimmed().isEmpty();
}

// Runs of blanks and words; a word is cut after a hyphen that joins two letters or digits.
std::vector<QString> chunks_of(const QString& text)
{
    std::vector<QString> out;
    QString current;
    bool current_blank = false;
    const auto flush = [&] {
        if (!current.isEmpty()) {
            out.push_back(current);
            current.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Tabs and line breaks become plain blanks, so a line break in the input does not force a
        // new line.
        const QChar c = text.at(i).isSpace() ? QLatin1Char(' ') : text.at(i);
        const bool blank = c == QLatin1Char(' ');
        if (blank != current_blank) {
            flush();
            current_blank = blank;
        }
        current += c;
        // The character after the hyphen must be a letter: "10-day" becomes "10-" and "day", while
        // "abc-12" stays whole.
        if (!blank && c == QLatin1Char('-') && i > 0 && i + 1 < text.size() && text.at(i - 1).isLetterOrNumber() &&
            text.at(i + 1).isLetter()) {
            flush();
        }
    }
    flush();
    return out;
}

}  // namespace

QStringList wrap_text(const QString& text, int width)
{
    std::vector<QString> chunks = chunks_of(text);
    // Reversed so that the next chunk is at the back, where it can be removed without shifting the
    // others.
    std::reverse(chunks.begin(), chunks.end());
    QStringList lines;
    const int w = std::max(1, width);
    while (!chunks.empty()) {
        QStringList line;
        qsizetype length = 0;
        // Blanks at a break are dropped, but those opening the whole text stay, since no line
        // exists yet.
        if (is_blank(chunks.back()) && !lines.isEmpty()) {
            chunks.pop_back();
        }
        // With width 6, "iron condor" takes "iron" and the blank for 5 characters; "condor" would
        // make 11, so it waits for the next line. The blank left at the end is removed below.
        while (!chunks.empty() && length + chunks.back().size() <= w) {
            length += chunks.back().size();
            line << chunks.back();
            chunks.pop_back();
        }
        if (!chunks.empty() && chunks.back().size() > w) {
            QString& word = chunks.back();
            const qsizetype space_left = std::max<qsizetype>(1, w - length);
            qsizetype end = space_left;
            const qsizetype hyphen = word.left(space_left).lastIndexOf(QLatin1Char('-'));
            // An over-long word is preferably cut after its last hyphen within the room, provided
            // something other than hyphens precedes it. On an empty line of width 6, "abc-12345"
            // gives "abc-" and leaves "12345".
            if (hyphen > 0 && word.left(hyphen).contains(QRegularExpression(QStringLiteral("[^-]")))) {
                end = hyphen + 1;
            }
            line << word.left(end);
            word = word.mid(end);
        }
        if (!line.isEmpty() && is_blank(line.last())) {
            line.removeLast();
        }
        // A text of blanks alone leaves the line empty here, so no line is added.
        if (!line.isEmpty()) {
            lines << line.join(QString());
        }
    }
    return lines;
}

QStringList wrap_text_to_width(const QString& text, double width, const std::function<double(const QString&)>& advance)
{
    const auto fits = [&](const QStringList& lines) {
        return std::all_of(lines.begin(), lines.end(), [&](const QString& line) { return advance(line) <= width; });
    };
    // Tried from the widest down, so the first width that fits is the largest. No line of a
    // picture's box holds hundreds of characters: a long text starts from that bound.
    constexpr int kMostCharacters = 400;
    // Each try wraps the whole text again, so the starting bound also limits the work. An empty
    // text is clamped to 1 and skips the loop.
    for (int chars = std::clamp<int>(static_cast<int>(text.size()), 1, kMostCharacters); chars > 1; --chars) {
        QStringList lines = wrap_text(text, chars);
        if (fits(lines)) {
            return lines;
        }
    }
    // Width 1 is the last resort and is returned without being measured.
    return wrap_text(text, 1);
}

}  // namespace trade
