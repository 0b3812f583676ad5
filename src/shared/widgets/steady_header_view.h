#pragma once
// A table header that keeps its preferred size while what it is measured from stays the same.
// QHeaderView measures the texts of up to two hundred sections for its size, and forgets the
// answer at every section resize and mode change; a table asks for it each time it lays its
// headers out, and while a window first sizes itself that is several times over. This one keeps
// QHeaderView's own answer for as long as the sections' texts, fonts, icons, alignments and size
// hints, the hidden sections, the sort indicator, the font, the style and whether it is enabled stay
// the same (a window's activation, which QHeaderView's own answer does not follow either, is left
// out).
#include <QFont>
#include <QHeaderView>
#include <QSize>
#include <QVariant>

#include <optional>
#include <vector>

class QTableView;

namespace shared {

class SteadyHeaderView : public QHeaderView {
public:
    explicit SteadyHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Replaces the table's horizontal header with one set up as the table's own (sections that
    // take clicks and show the selection). Call it before the header is configured.
    static SteadyHeaderView* install_horizontal(QTableView* table);

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Section {
        int logical = 0;
        QVariant text;
        QVariant font;
        QVariant decoration;
        QVariant alignment;
        QVariant size_hint;
        bool operator==(const Section&) const = default;
    };
    struct Inputs {
        QFont font;
        const QStyle* style = nullptr;
        int count = 0;
        bool sort_shown = false;
        int sort_section = -1;
        Qt::SortOrder sort_order = Qt::AscendingOrder;
        Qt::Alignment default_alignment;
        bool enabled = false;
        std::vector<Section> sections;
        bool operator==(const Inputs&) const = default;
    };

    Inputs current_inputs() const;

    mutable std::optional<Inputs> answered_for_;
    mutable QSize answer_;
};

}  // namespace shared
