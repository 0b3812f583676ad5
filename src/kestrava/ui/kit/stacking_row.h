#pragma once
// Two parts of a window side by side while its width holds both, one above the other when it does
// not: a row of inputs and a row of buttons that would push the buttons past a small screen's edge
// keep every one of them in view. The row asks only for the wider part's least width.
#include <QSize>
#include <QWidget>

class QBoxLayout;

namespace kestrava {

class StackingRow : public QWidget {
public:
    StackingRow(int spacing, QWidget* parent);

    // `first` takes the room left over; `second` keeps its preferred width at the right. Both
    // should be made with this row as parent.
    void set_parts(QWidget* first, QWidget* second);
    bool is_stacked() const;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    QBoxLayout* layout_;
    QWidget* first_ = nullptr;
    QWidget* second_ = nullptr;
};

}  // namespace kestrava
