#include "shared/widgets/elided_text.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>

namespace shared {

namespace {

constexpr int kMinimumCharacters = 4;
constexpr int kPreferredCharacters = 40;
constexpr int kColumnCharacters = 24;

// Keeps a table's column cap in step with its font (the style sheet sets the font only once the
// table is polished) and shows a cell's full text when the cell is too narrow for it, unless the
// model gives a tool tip of its own.
class ColumnGuard : public QObject {
public:
    ColumnGuard(QTableView* table, int fixed_cap) : QObject(table), table_(table), fixed_cap_(fixed_cap)
    {
        apply_cap();
        table->installEventFilter(this);
        table->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == table_) {
            if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
                event->type() == QEvent::Polish) {
                apply_cap();
            }
            return false;
        }
        if (event->type() != QEvent::ToolTip || watched != table_->viewport()) {
            return false;
        }
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = table_->indexAt(help->pos());
        if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty()) {
            return false;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect cell = table_->visualRect(index);
        // The delegate pads the text by a few pixels on each side; measure against the inner width.
        const int padding = 2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1);
        if (text.isEmpty() || table_->fontMetrics().horizontalAdvance(text) <= cell.width() - padding) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(help->globalPos(), plain_tool_tip(text), table_->viewport(), cell);
        return true;
    }

private:
    void apply_cap()
    {
        table_->horizontalHeader()->setMaximumSectionSize(fixed_cap_ > 0 ? fixed_cap_ : content_column_cap(table_));
    }

    QTableView* table_;
    int fixed_cap_;
};

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString ElidedLabel::one_line() const
{
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

QRect ElidedLabel::text_rect() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString ElidedLabel::shown_text() const
{
    // elidedText() can cut a text whose advance equals the width exactly, which is the width
    // sizeHint() asks for: a text that fits by its advance is drawn whole.
    const QString line = one_line();
    const QFontMetrics metrics = fontMetrics();
    const int width = text_rect().width();
    if (metrics.horizontalAdvance(line) <= width) {
        return line;
    }
    return metrics.elidedText(line, Qt::ElideRight, width);
}

bool ElidedLabel::is_elided() const
{
    return shown_text() != one_line();
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins frame = contentsMargins();
    const int m = 2 * margin();
    const QFontMetrics metrics = fontMetrics();
    const int width = qMin(metrics.horizontalAdvance(one_line()),
                           metrics.averageCharWidth() * kMinimumCharacters + metrics.horizontalAdvance(QChar(0x2026)));
    return {width + frame.left() + frame.right() + m, metrics.height() + frame.top() + frame.bottom() + m};
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins frame = contentsMargins();
    const int m = 2 * margin();
    const QFontMetrics metrics = fontMetrics();
    // A long text asks for no more than a long name's width, so that it does not take the room of
    // its neighbours in a row; it may still grow wider where the layout has room to give.
    const int width = qMin(metrics.horizontalAdvance(one_line()), metrics.averageCharWidth() * kPreferredCharacters);
    return {width + frame.left() + frame.right() + m, metrics.height() + frame.top() + frame.bottom() + m};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    sync_tool_tip();
    QPainter painter(this);
    drawFrame(&painter);
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&painter, text_rect(), static_cast<int>(align) | Qt::TextSingleLine, palette(), isEnabled(),
                          shown_text(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    sync_tool_tip();
}

void ElidedLabel::sync_tool_tip()
{
    const QString tip = is_elided() ? plain_tool_tip(text()) : QString();
    if (toolTip() != auto_tip_ || tip == auto_tip_) {
        return;  // the caller's own tool tip, or nothing changed
    }
    auto_tip_ = tip;
    setToolTip(tip);
}

QString plain_tool_tip(const QString& text)
{
    static constexpr QChar kWordJoiner(0x2060);
    QString out;
    out.reserve(text.size() + text.count(QLatin1Char('<')) + text.count(QLatin1Char('&')));
    for (const QChar c : text) {
        out += c;
        if (c == QLatin1Char('<') || c == QLatin1Char('&')) {
            out += kWordJoiner;
        }
    }
    return out;
}

void let_wrapped_label_shrink(QLabel* label)
{
    if (label == nullptr) {
        return;
    }
    label->setWordWrap(true);
    // An explicit least width stands in for the label's own, which is its longest word.
    label->setMinimumWidth(1);
}

int content_column_cap(const QTableView* table)
{
    return table->fontMetrics().averageCharWidth() * kColumnCharacters;
}

void keep_columns_in_view(QTableView* table, int max_column_width)
{
    if (table == nullptr) {
        return;
    }
    table->setTextElideMode(Qt::ElideRight);
    new ColumnGuard(table, max_column_width);
}

}  // namespace shared
