#pragma once

#include <QLabel>

namespace skerrow {

// A label for figures that change in place a few times a second. A QLabel
// works its size hints out anew for every new text (a selectable one by laying
// out a whole text document), and the window's layout asks for them each
// time; this one keeps them until the text has more or fewer lines, or a
// longer line, than when they were last worked out.
class SteadyLabel final : public QLabel {
public:
    using QLabel::QLabel;

    void ShowText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Shape {
        qsizetype lines = 0;
        qsizetype longestLine = 0;
    };
    static Shape ShapeOf(const QString& text);

    Shape hinted_;
    mutable bool hintsValid_ = false;
    mutable QSize sizeHint_;
    mutable QSize minimumSizeHint_;
};

}  // namespace skerrow
