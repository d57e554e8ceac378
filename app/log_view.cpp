#include "app/log_view.h"

#include <QScrollBar>
#include <QTextCursor>

namespace skerrow {
namespace {
QString Displayed(std::string_view utf8) {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    s.remove(QLatin1Char('\r'));
    return s;
}
}  // namespace

LogView::LogView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void LogView::appendText(std::string_view utf8) {
    text_ += utf8;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Displayed(utf8));
}

void LogView::setText(std::string_view utf8) {
    text_ = std::string(utf8);
    setPlainText(Displayed(utf8));
}

void LogView::moveCaretToEnd() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
    ensureCursorVisible();
}

}  // namespace skerrow
