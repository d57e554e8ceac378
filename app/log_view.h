#pragma once

#include <QPlainTextEdit>
#include <string>
#include <string_view>

namespace skerrow {

// The log box: one growing text whose lines end with CR LF. Read-only for the
// user; the window appends to it.
class LogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    void appendText(std::string_view utf8);
    void setText(std::string_view utf8);
    std::string text() const { return text_; }
    std::size_t textSize() const { return text_.size(); }
    // Caret to the end of the log: drops the selection and shows the last line.
    void moveCaretToEnd();

private:
    std::string text_;
};

}  // namespace skerrow
