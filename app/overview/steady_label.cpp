/*
 * Caches a label's two size hints: ShowText drops them only when the new text's shape outgrows or
 * differs in lines from the one last noted, and either getter works out both again when next
 * asked.
 */
#include "app/overview/steady_label.h"

#include <QEvent>
#include <algorithm>

namespace skerrow {

// The loop goes one step past the end to measure the last line, which no newline closes: "ab\nc"
// gives 2 lines, longest 2.
SteadyLabel::Shape SteadyLabel::ShapeOf(const QString& text) {
    Shape shape{1, 0};
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QLatin1Char('\n')) {
            shape.longestLine = std::max(shape.longestLine, i - lineStart);
            if (i < text.size()) ++shape.lines;
            lineStart = i + 1;
        }
    }
    return shape;
}

void SteadyLabel::ShowText(const QString& text) {
    if (text == this->text()) return;
    const Shape shape = ShapeOf(text);
    // A shorter longest line keeps the old hints.
    if (shape.lines != hinted_.lines || shape.longestLine > hinted_.longestLine) {
        hinted_ = shape;
        hintsValid_ = false;
    }
    setText(text);
}

QSize SteadyLabel::sizeHint() const {
    if (!hintsValid_) {
        sizeHint_ = QLabel::sizeHint();
        minimumSizeHint_ = QLabel::minimumSizeHint();
        hintsValid_ = true;
    }
    return sizeHint_;
}

QSize SteadyLabel::minimumSizeHint() const {
    sizeHint();
    return minimumSizeHint_;
}

void SteadyLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        hintsValid_ = false;
    }
    QLabel::changeEvent(event);
}

}  // namespace skerrow
