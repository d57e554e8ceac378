/*
 * Builds a row of search controls and turns clicks, edits and key presses into signals. It does no
 * searching itself: whoever receives changed, findNext or findPrevious reads text() and
 * matchCase() and reports back through setStatus. Keys typed in the edit field pass through
 * eventFilter first, so the search keys work while the user is typing.
 */
#include "app/log_view/find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace skerrow {

FindBar::FindBar(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    layout->addWidget(new QLabel(tr("Find:"), this));
    edit_ = new QLineEdit(this);
    edit_->setClearButtonEnabled(true);
    edit_->setMinimumWidth(160);
    edit_->setMaximumWidth(320);
    // The filter sees the field's key presses before the field does; the buttons and the check box
    // are not filtered.
    edit_->installEventFilter(this);
    layout->addWidget(edit_, 1);

    previous_ = new QToolButton(this);
    previous_->setArrowType(Qt::UpArrow);
    previous_->setToolTip(tr("Find previous (Shift+F3)"));
    layout->addWidget(previous_);
    next_ = new QToolButton(this);
    next_->setArrowType(Qt::DownArrow);
    next_->setToolTip(tr("Find next (F3)"));
    layout->addWidget(next_);

    matchCase_ = new QCheckBox(tr("Match case"), this);
    layout->addWidget(matchCase_);
    status_ = new QLabel(this);
    layout->addWidget(status_, 1);

    close_ = new QToolButton(this);
    close_->setText(QStringLiteral("\u00D7"));
    close_->setAutoRaise(true);
    close_->setToolTip(tr("Close (Escape)"));
    layout->addWidget(close_);

    // textChanged also fires when code sets the text, so changed is not limited to typing.
    connect(edit_, &QLineEdit::textChanged, this, &FindBar::changed);
    connect(matchCase_, &QCheckBox::toggled, this, &FindBar::changed);
    connect(previous_, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(next_, &QToolButton::clicked, this, &FindBar::findNext);
    // The bar only asks to be closed; hiding it is left to the receiver of the signal.
    connect(close_, &QToolButton::clicked, this, &FindBar::closed);
}

QString FindBar::text() const {
    return edit_->text();
}

bool FindBar::matchCase() const {
    return matchCase_->isChecked();
}

void FindBar::setStatus(const QString& status) {
    status_->setText(status);
}

QString FindBar::status() const {
    return status_->text();
}

void FindBar::open() {
    show();
    edit_->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, the first typed character replaces it.
    edit_->selectAll();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
    switch (key->key()) {
        // Key_Return is the main key, Key_Enter the one on the keypad.
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3:
            if (shift) {
                emit findPrevious();
            } else {
                emit findNext();
            }
            // Returning true consumes the key, so the line edit does not handle it as well.
            return true;
        case Qt::Key_Escape:
            emit closed();
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

}  // namespace skerrow
