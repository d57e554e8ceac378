#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace skerrow {

// The small bar under the log for finding text: the text to find, previous
// and next, "Match case" (off: case-insensitive) and a status.
// Enter and F3 find the next match, Shift+Enter and Shift+F3 the previous one,
// Escape closes the bar.
class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    QString text() const;
    bool matchCase() const;
    void setStatus(const QString& status);
    QString status() const;
    // Shows the bar with its text selected, ready for typing.
    void open();

    QLineEdit* edit() const { return edit_; }

signals:
    // A new text to find, or a different case setting: find from the current match.
    void changed();
    void findNext();
    void findPrevious();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QLabel* status_ = nullptr;
    QToolButton* close_ = nullptr;
};

}  // namespace skerrow
